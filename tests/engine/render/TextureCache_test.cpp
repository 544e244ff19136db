#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "PngFiles.h"
#include "engine/core/Ref.h"
#include "engine/render/Canvas.h"
#include "engine/core/DrawList.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/core/View.h"

using namespace engine;

namespace {

class TextureCacheTest : public harness::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        budget = cache().budget();
    }
    void TearDown() override {
        cache().setBudget(budget);
        cache().removeAll();
        EngineTest::TearDown();
    }
    static TextureCache& cache() { return *TextureCache::getInstance(); }
    std::size_t budget = 0;  // the default, put back after each test
    // A w x h picture of one grey level, written as a PNG in the test's data folder.
    std::string picture(const std::string& name, int w, int h, uint8_t grey) {
        std::vector<uint8_t> px(std::size_t(w) * h * 4, grey);
        std::string path = dataDir() + "/" + name;
        EXPECT_TRUE(writePng(path, w, h, px));
        return path;
    }
    static uint8_t firstByte(Texture* t) { return t ? t->pixels()[0] : 0; }
};

TEST_F(TextureCacheTest, AFileRewrittenDuringTheRunIsDecodedAgain) {
    struct Case {
        const char* what;
        int w, h;
        uint8_t grey;
    };
    // Same size and same byte count too: only the time stamp and the inode tell them apart.
    const Case rewrites[] = {{"another size", 4, 4, 90}, {"same size, other pixels", 4, 4, 30}};
    const std::string path = picture("p.png", 2, 2, 200);
    RefPtr<Texture> first = cache().addImage(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache().addImage(path), first.get()) << "unchanged: the same texture";
    for (const Case& c : rewrites) {
        SCOPED_TRACE(c.what);
        picture("p.png", c.w, c.h, c.grey);
        Texture* now = cache().addImage(path);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->getWidth(), c.w);
        EXPECT_EQ(firstByte(now), c.grey);
    }
    EXPECT_EQ(firstByte(first.get()), 200) << "a node still showing the old picture keeps it";
    EXPECT_EQ(cache().size(), 1u);
}

TEST_F(TextureCacheTest, AFileDamagedDuringTheRunIsNotServedFromTheCache) {
    const std::string path = picture("p.png", 2, 2, 200);
    ASSERT_NE(cache().addImage(path), nullptr);
    std::ofstream(path, std::ios::trunc) << "no longer a picture";
    EXPECT_EQ(cache().addImage(path), nullptr);
    EXPECT_TRUE(logs().contains("p.png"));
    std::filesystem::remove(path);
    EXPECT_EQ(cache().addImage(path), nullptr);
    EXPECT_EQ(cache().size(), 0u);
    EXPECT_EQ(cache().bytesHeld(), 0u);
}

// Decoded ahead on the workers, a picture is what addImage would have decoded itself; one
// changed or damaged after the decode began is read again, as if never decoded ahead.
TEST_F(TextureCacheTest, PicturesDecodedAheadAreTheFilesAsTheyAreWhenAskedFor) {
    const std::string same = picture("same.png", 3, 2, 70);
    const std::string rewritten = picture("rewritten.png", 2, 2, 10);
    const std::string damaged = picture("damaged.png", 2, 2, 20);
    const std::string missing = dataDir() + "/missing.png";
    cache().prefetch({same, rewritten, damaged, missing});
    picture("rewritten.png", 5, 1, 99);  // a new file (inode) with other pixels
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << "not a picture";

    Texture* t = cache().addImage(same);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getWidth(), 3);
    EXPECT_EQ(firstByte(t), 70);
    Texture* r = cache().addImage(rewritten);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getWidth(), 5);
    EXPECT_EQ(firstByte(r), 99);
    EXPECT_EQ(cache().addImage(damaged), nullptr);
    EXPECT_TRUE(logs().contains("damaged.png\" cannot be decoded"));
    EXPECT_EQ(cache().addImage(missing), nullptr);
    EXPECT_TRUE(logs().contains("missing.png\" not found"));
    EXPECT_EQ(cache().size(), 2u);
}

// Waiting for a picture still decoding ahead, the cache lets the renderer make room for its copy,
// once, at the size of the file's header, and for the other pictures decoded ahead with it; a
// picture decoded by then is taken without a word.
TEST_F(TextureCacheTest, WhileAPictureDecodesAheadTheRendererIsToldItsSize) {
    struct Told : DrawList {
        std::vector<std::pair<int, int>> sizes;
        void prepareTexture(int width, int height) override { sizes.emplace_back(width, height); }
    } renderer;
    struct Restore {
        Renderer* renderer = Director::getInstance()->getRenderer();
        ~Restore() { Director::getInstance()->setRenderer(renderer); }
    } restore;  // also when an assertion ends the test early
    Director::getInstance()->setRenderer(&renderer);
    // Noise, which takes the decoder a while: the wait is all but certain, so a few tries must
    // see it at least once.
    std::vector<uint8_t> noise(std::size_t(1500) * 1000 * 4);
    uint32_t x = 12345;
    for (uint8_t& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    const std::string other = picture("other.png", 3, 2, 9);
    bool toldWhileWaiting = false;
    for (int attempt = 0; attempt < 3 && !toldWhileWaiting; ++attempt) {
        const std::string path = dataDir() + "/noise" + std::to_string(attempt) + ".png";
        ASSERT_TRUE(writePng(path, 1500, 1000, noise));
        renderer.sizes.clear();
        cache().prefetch({path, other});
        Texture* t = cache().addImage(path);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getWidth(), 1500);
        const std::vector<std::pair<int, int>> whole = {{1500, 1000}, {3, 2}};
        for (const auto& size : renderer.sizes) EXPECT_EQ(std::count(whole.begin(), whole.end(), size), 1);
        const std::set<std::pair<int, int>> distinct(renderer.sizes.begin(), renderer.sizes.end());
        EXPECT_EQ(distinct.size(), renderer.sizes.size()) << "each picture's size is told once at most";
        const std::size_t told = std::count(renderer.sizes.begin(), renderer.sizes.end(), whole[0]);
        const std::size_t toldSoFar = renderer.sizes.size();
        ASSERT_TRUE(cache().addImage(other));
        EXPECT_EQ(renderer.sizes.size(), toldSoFar) << "decoded by then: taken without a word";
        cache().removeAll();
        toldWhileWaiting = told > 0;
    }
    EXPECT_TRUE(toldWhileWaiting);
    renderer.sizes.clear();
    const std::string small = picture("small.png", 2, 2, 5);
    cache().prefetch({small});
    cache().removeAll();  // nothing ahead any more: decoded here, nothing to tell
    ASSERT_TRUE(cache().addImage(small));
    EXPECT_TRUE(renderer.sizes.empty());
}

// Letting go of everything while pictures are still being decoded ahead waits for no more than
// the pictures in hand, and leaves nothing of them behind.
TEST_F(TextureCacheTest, LettingGoWhileDecodingAheadDropsThePicturesDecoded) {
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back(picture("p" + std::to_string(i) + ".png", 64, 64, uint8_t(i)));
    cache().prefetch(many);
    cache().removeAll();
    EXPECT_EQ(cache().size(), 0u);
    picture("p7.png", 3, 3, 200);  // rewritten after the decode ahead began
    Texture* t = cache().addImage(many[7]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getWidth(), 3);
    EXPECT_EQ(firstByte(t), 200);
}

TEST_F(TextureCacheTest, OverBudgetTheLeastRecentlyUsedPictureNoOneHoldsGoesFirst) {
    const std::string a = picture("a.png", 16, 16, 1), b = picture("b.png", 16, 16, 2),
                      c = picture("c.png", 16, 16, 3), d = picture("d.png", 16, 16, 4);
    const std::size_t one = 16 * 16 * 4;
    cache().setBudget(3 * one);
    RefPtr<Texture> held = cache().addImage(a);  // in use, like a sprite's picture
    const uint64_t bVersion = cache().addImage(b)->version();
    const uint64_t cVersion = cache().addImage(c)->version();
    AutoreleasePool::drain();
    cache().addImage(b);  // c is now the least recently used; a is older still, but held
    cache().addImage(d);
    AutoreleasePool::drain();
    EXPECT_EQ(cache().size(), 3u);
    EXPECT_LE(cache().bytesHeld(), 3 * one);
    EXPECT_EQ(cache().addImage(b)->version(), bVersion) << "b stayed";
    EXPECT_EQ(cache().addImage(a), held.get());
    EXPECT_NE(cache().addImage(c)->version(), cVersion) << "c went and was decoded again";
    AutoreleasePool::drain();

    // Pictures in use are never dropped, even when they alone pass the budget.
    RefPtr<Texture> alsoHeld = cache().addImage(d);
    cache().setBudget(one / 2);
    EXPECT_EQ(cache().size(), 2u);
    EXPECT_EQ(cache().addImage(a), held.get());
    EXPECT_EQ(cache().addImage(d), alsoHeld.get());
}

TEST_F(TextureCacheTest, MemoryPressureDropsOnlyPicturesNoOneHolds) {
    const std::string a = picture("a.png", 8, 8, 1), b = picture("b.png", 8, 8, 2);
    RefPtr<Texture> held = cache().addImage(a);
    cache().addImage(b);
    AutoreleasePool::drain();
    cache().removeUnused();
    EXPECT_EQ(cache().size(), 1u);
    EXPECT_EQ(cache().bytesHeld(), 8u * 8 * 4);
    EXPECT_EQ(cache().addImage(a), held.get());
}

// Once a renderer holds its copy, a picture from a file lets go of its own and decodes it again
// when asked: the same pixels, whichever canvas draws it next.
TEST_F(TextureCacheTest, APictureUploadedLetsGoOfItsPixelsAndGetsThemBackUnchanged) {
    std::vector<uint8_t> px(4 * 3 * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7);
    const std::string path = dataDir() + "/mixed.png";
    ASSERT_TRUE(writePng(path, 4, 3, px));
    RefPtr<Texture> t = cache().addImage(path);
    ASSERT_TRUE(t);
    const std::vector<uint8_t> decoded = t->pixels();
    const uint64_t version = t->version();
    View view("t", {4.f, 3.f});
    view.setDesignResolutionSize(4.f, 3.f, ResolutionPolicy::ShowAll);
    auto grab = [&](Canvas& canvas) {
        canvas.beginFrame(view);
        drawWholeTexture(canvas.renderer(), *t, Affine{}, {4.f, 3.f}, {255, 255, 255, 255});
        canvas.endFrame();
        int w = 0, h = 0;
        return canvas.readPixels(w, h);
    };
    auto first = Canvas::createHeadless({4.f, 3.f});
    auto second = Canvas::createHeadless({4.f, 3.f});
    const std::vector<uint8_t> shownFirst = grab(*first);
    EXPECT_EQ(t->heldPixelBytes(), 0u) << "the renderer's copy is the only one";
    EXPECT_EQ(grab(*second), shownFirst) << "uploaded again from pixels decoded again";
    EXPECT_EQ(t->pixels(), decoded);
    EXPECT_EQ(t->version(), version) << "the same picture, not a changed one";
}

// A picture with no alpha channel (every background) is kept as RGB, a quarter smaller, until
// something asks for RGBA: it draws the colours of the file, opaque, and gives them back as RGBA.
TEST_F(TextureCacheTest, AnOpaquePictureIsKeptAsRgbAndDrawnAsTheFileSays) {
    const int w = 5, h = 3;
    pngtest::PngFile file;
    file.width = w;
    file.height = h;
    file.colour = PNG_COLOR_TYPE_RGB;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y) {
        pngtest::Bytes row;
        for (int x = 0; x < w; ++x) {
            const uint8_t r = uint8_t(40 * x + 3), g = uint8_t(70 * y + 5), b = uint8_t(11 * x * y + 9);
            row.insert(row.end(), {r, g, b});
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
        file.rows.push_back(row);
    }
    const pngtest::Bytes png = pngtest::encode(file);
    const std::string path = dataDir() + "/rgb.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    RefPtr<Texture> t = cache().addImage(path);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isOpaque());
    int channels = 0;
    EXPECT_EQ(t->keptPixels(channels).size(), std::size_t(w) * h * 3);
    EXPECT_EQ(channels, 3);

    View view("t", {float(w), float(h)});
    view.setDesignResolutionSize(float(w), float(h), ResolutionPolicy::ShowAll);
    auto canvas = Canvas::createHeadless({float(w), float(h)});
    canvas->beginFrame(view);
    drawWholeTexture(canvas->renderer(), *t, Affine{}, {float(w), float(h)}, {255, 255, 255, 255});
    canvas->endFrame();
    int cw = 0, ch = 0;
    EXPECT_EQ(canvas->readPixels(cw, ch), rgba);
    EXPECT_EQ(t->heldPixelBytes(), 0u) << "let go once drawn";

    // Decoded again when asked: RGB while kept, RGBA for good once asked for that.
    EXPECT_EQ(t->keptPixels(channels).size(), std::size_t(w) * h * 3);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(t->pixels(), rgba);
    EXPECT_EQ(t->keptPixels(channels), rgba);
    EXPECT_EQ(channels, 4);
}

}  // namespace
