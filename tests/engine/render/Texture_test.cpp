// A picture changed in part: the pixels it then holds, whether it still covers what is below,
// and what it tells a renderer holding an older version to refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Ref.h"
#include "render/ImageCodec.h"
#include "engine/render/Texture.h"

using engine::PixelRect;
using engine::RefPtr;
using engine::Texture;

namespace {

std::vector<uint8_t> filled(int w, int h, uint8_t r, uint8_t a) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 3] = a;
    }
    return px;
}

// Pictures are made autoreleased; the engine test drains the pool after each test.
class TexturePart : public harness::EngineTest {};

uint8_t redAt(const Texture& t, int x, int y) { return t.pixels()[(static_cast<std::size_t>(y) * t.getWidth() + x) * 4]; }

// Opaque means every pixel's alpha is 255: one translucent pixel anywhere (the check goes two
// pixels at a time) or alpha 254 makes a picture not opaque.
TEST_F(TexturePart, OneTranslucentPixelAnywhereMakesAPictureNotOpaque) {
    for (int w = 1; w <= 5; ++w) {
        RefPtr<Texture> all = Texture::createFromPixels(w, 1, filled(w, 1, 10, 255).data());
        EXPECT_TRUE(all->isOpaque()) << w;
        for (int at = 0; at < w; ++at)
            for (uint8_t alpha : {uint8_t(0), uint8_t(254)}) {
                std::vector<uint8_t> px = filled(w, 1, 10, 255);
                px[static_cast<std::size_t>(at) * 4 + 3] = alpha;
                EXPECT_FALSE(RefPtr<Texture>(Texture::createFromPixels(w, 1, px.data()))->isOpaque())
                    << "width " << w << ", pixel " << at << ", alpha " << int(alpha);
            }
    }
}

TEST_F(TexturePart, ChangesOnlyItsRectangleClippedToThePicture) {
    RefPtr<Texture> t = Texture::createFromPixels(4, 3, filled(4, 3, 10, 255).data());
    t->updatePixels({1, 1, 2, 1}, filled(2, 1, 200, 255).data());
    t->updatePixels({3, 2, 5, 5}, filled(5, 5, 90, 255).data());  // reaches past the corner
    const int want[3][4] = {{10, 10, 10, 10}, {10, 200, 200, 10}, {10, 10, 10, 90}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(redAt(*t, x, y), want[y][x]) << x << "," << y;
}

TEST_F(TexturePart, OpaqueWhileEveryPixelIs) {
    RefPtr<Texture> t = Texture::createFromPixels(4, 4, filled(4, 4, 0, 255).data());
    ASSERT_TRUE(t->isOpaque());
    t->updatePixels({0, 0, 1, 1}, filled(1, 1, 0, 254).data());
    EXPECT_FALSE(t->isOpaque());
    t->updatePixels({2, 2, 2, 2}, filled(2, 2, 0, 255).data());
    EXPECT_FALSE(t->isOpaque()) << "the translucent pixel is still there";
    t->updatePixels({0, 0, 2, 2}, filled(2, 2, 0, 255).data());
    EXPECT_TRUE(t->isOpaque());
}

TEST_F(TexturePart, TellsARendererBehindWhatChangedSinceItsVersion) {
    RefPtr<Texture> t = Texture::createFromPixels(16, 16, filled(16, 16, 0, 0).data());
    const uint64_t whole = t->version();
    PixelRect changed;
    ASSERT_TRUE(t->changedSince(whole, changed));
    EXPECT_TRUE(changed.empty()) << "nothing changed since the version of now";

    const std::vector<uint8_t> px = filled(16, 16, 1, 1);
    t->updatePixels({2, 3, 4, 1}, px.data());
    const uint64_t first = t->version();
    EXPECT_NE(first, whole);
    t->updatePixels({8, 1, 1, 5}, px.data());
    struct Case {
        const char* what;
        uint64_t since;
        bool known;
        PixelRect rect;
    };
    const Case cases[] = {
        {"one update behind", first, true, {8, 1, 1, 5}},
        {"two behind: both", whole, true, {2, 1, 7, 5}},
        {"a version it never had", 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t->changedSince(c.since, changed), c.known);
        if (c.known) EXPECT_EQ(changed, c.rect);
    }

    // A renderer far behind, or one holding the picture before it was replaced, takes it whole.
    for (int i = 0; i < 20; ++i) t->updatePixels({i % 16, 0, 1, 1}, px.data());
    EXPECT_FALSE(t->changedSince(whole, changed));
    const uint64_t beforeReplace = t->version();
    t->replacePixels(16, 16, px.data());
    EXPECT_FALSE(t->changedSince(beforeReplace, changed));
    EXPECT_TRUE(t->changedSince(t->version(), changed));
}

TEST_F(TexturePart, PictureFromAFileChangedInPartKeepsItsOtherPixels) {
    // A decoded picture may have let its pixels go; a change brings them back first.
    std::string encoded, error;
    ASSERT_TRUE(engine::encodePng(2, 2, filled(2, 2, 50, 255).data(), encoded, error)) << error;
    const std::vector<uint8_t> png(encoded.begin(), encoded.end());
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(engine::decodeImage(png, w, h, rgba));
    RefPtr<Texture> t = Texture::createDecoded(png, w, h, rgba);
    t->releaseDecodedPixels();
    t->updatePixels({1, 1, 1, 1}, filled(1, 1, 99, 255).data());
    EXPECT_EQ(redAt(*t, 0, 0), 50);
    EXPECT_EQ(redAt(*t, 1, 1), 99);
}

}  // namespace
