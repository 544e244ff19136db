// A text typed out into the picture kept for it: at every character exactly the pixels of the
// whole picture of that text, composed again only around the new characters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/render/Font.h"
#include "engine/render/TextCache.h"
#include "engine/render/Texture.h"
#include "render/FontFace.h"
#include "render/TextPicture.h"
#include "render/TextRenderer.h"

using namespace engine;

namespace {

// The story reader's message: 30 points in a 536-point box.
constexpr int kPixels = 30;
constexpr float kBox = 536.f;
constexpr Color3B kInk{88, 44, 74};

std::vector<std::string> storyPages() {
    std::ifstream in(std::filesystem::path(VELUMINE_SOURCE_DIR) / "res/json/story.json");
    const nlohmann::json story = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> pages;
    if (story.is_array())
        for (const auto& r : story) pages.push_back(r.value("msg", std::string()));
    return pages;
}

// The byte lengths of a text's starts, one more character each.
std::vector<std::size_t> characterEnds(const std::string& t) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= t.size(); ++i)
        if (i == t.size() || (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) ends.push_back(i);
    return ends;
}

class TextPictureTest : public harness::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_FALSE(currentFontFile().empty()) << "no CJK font (fonts-wqy-microhei)";
    }

    // Types `page` out at `pixels`, wrapped at `box`, and checks each step against the whole
    // picture of the same text; returns how many steps changed the picture only in part.
    int typeOut(TextPicture& picture, const std::string& page, int pixels, float box) {
        afresh_.clear();
        const std::shared_ptr<const TextLayout> whole = TextCache::get().layout(page, pixels, box, page);
        uint64_t before = 0;
        int inPart = 0;
        for (std::size_t end : characterEnds(page)) {
            const std::string text = page.substr(0, end);
            SCOPED_TRACE("\"" + text + "\"");
            const std::shared_ptr<const TextLayout> layout = TextCache::get().layout(text, pixels, box, page);
            Texture* t = picture.show(layout, pixels, kInk, whole->width, whole->height);
            if (layout->width <= 0) {
                EXPECT_EQ(t, nullptr);
                continue;
            }
            if (!t) {
                ADD_FAILURE() << "no picture";
                return inPart;
            }
            PixelRect changed;
            if (before && t->changedSince(before, changed)) {
                ++inPart;
                // No more than the line being typed and the one just begun.
                EXPECT_LE(changed.height, layout->lineSkip + layout->lineHeight);
            }
            before = t->version();
            expectWholePicture(*t, *layout, pixels);
            if (HasFailure()) return inPart;
        }
        return inPart;
    }

    // The whole picture of `layout` from lines drawn afresh by the font face, composed as
    // renderText composes them: nothing kept from the typing before.
    std::vector<uint8_t> wholePicture(const TextLayout& layout, int pixels) {
        const int W = layout.width, H = layout.height;
        std::vector<uint8_t> rgba(static_cast<std::size_t>(W) * H * 4, 0);
        for (std::size_t p = 0; p < std::size_t(W) * 4; p += 4) {
            rgba[p] = kInk.r;
            rgba[p + 1] = kInk.g;
            rgba[p + 2] = kInk.b;
        }
        for (int y = 1; y < H; ++y) std::memcpy(rgba.data() + std::size_t(y) * W * 4, rgba.data(), std::size_t(W) * 4);
        FontFace* face = fontForPixelSize(pixels);
        for (std::size_t n = 0; face && n < layout.lines.size(); ++n) {
            if (layout.lines[n].empty()) continue;
            auto known = afresh_.find(layout.lines[n]);
            if (known == afresh_.end()) {
                Drawn d;
                if (!face->drawLine(layout.lines[n], d.coverage, d.width, d.height)) continue;
                known = afresh_.emplace(layout.lines[n], std::move(d)).first;
            }
            const std::vector<uint8_t>& line = known->second.coverage;
            const int cw = known->second.width, ch = known->second.height;
            const int y0 = int(n) * layout.lineSkip;
            for (int y = 0; y < ch && y0 + y < H; ++y)
                for (int x = 0; x < std::min(cw, W); ++x) {
                    const unsigned a = line[static_cast<std::size_t>(y) * cw + x];
                    if (a == 0) continue;  // adds nothing
                    uint8_t& da = rgba[(static_cast<std::size_t>(y0 + y) * W + x) * 4 + 3];
                    da = uint8_t(a + da - (a * da + 127) / 255);
                }
        }
        return rgba;
    }
    // The lines of the page being typed out, drawn afresh by the font face.
    struct Drawn {
        std::vector<uint8_t> coverage;
        int width = 0, height = 0;
    };
    std::map<std::string, Drawn> afresh_;

    // The text's box in `t` holds the whole picture of the text; the rest of it is clear.
    void expectWholePicture(const Texture& t, const TextLayout& layout, int pixels) {
        const std::vector<uint8_t> want = wholePicture(layout, pixels);
        ASSERT_GE(t.getWidth(), layout.width);
        ASSERT_GE(t.getHeight(), layout.height);
        const std::vector<uint8_t>& got = t.pixels();
        // Rows compared whole: the text's part with the whole picture, the rest with clear pixels.
        const std::size_t row = static_cast<std::size_t>(t.getWidth()) * 4, text = std::size_t(layout.width) * 4;
        std::vector<uint8_t> clear(row);
        for (std::size_t p = 0; p < row; p += 4) {
            clear[p] = kInk.r;
            clear[p + 1] = kInk.g;
            clear[p + 2] = kInk.b;
        }
        int differ = 0, stray = 0;
        for (int y = 0; y < t.getHeight(); ++y) {
            const uint8_t* g = got.data() + row * y;
            if (y < layout.height) {
                differ += std::memcmp(g, want.data() + text * y, text) != 0;
                stray += std::memcmp(g + text, clear.data(), row - text) != 0;
            } else {
                stray += std::memcmp(g, clear.data(), row) != 0;
            }
        }
        EXPECT_EQ(differ, 0) << "rows unlike the whole picture";
        EXPECT_EQ(stray, 0) << "rows with ink outside the text's box";
    }
};

TEST_F(TextPictureTest, EveryShippedPageTypedOutIsTheWholePictureAtEveryCharacter) {
    const std::vector<std::string> pages = storyPages();
    ASSERT_GT(pages.size(), 100u);
    TextPicture picture;  // one for all pages, as the reader's label keeps one
    int steps = 0, inPart = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        inPart += typeOut(picture, sanitizeUtf8(pages[i]), kPixels, kBox);
        steps += int(characterEnds(pages[i]).size());
        if (HasFailure()) return;
    }
    // Each page's first character composes the picture whole; every other one only in part.
    EXPECT_EQ(inPart + int(pages.size()), steps);
}

// Latin glyphs overhang and kern into the glyph before (the "j" under the "f", "AV"), so a new
// character changes pixels left of where the text so far ended; lines run into each other at a
// narrow box; a newline begins an empty line.
TEST_F(TextPictureTest, GlyphsReachingIntoTheOnesBeforeComposeAsTheWholeLine) {
    struct Case {
        const char* text;
        int pixels;
        float box;
    };
    const Case cases[] = {
        {"fjord AVATAR Wavy jiffy fj fj", 40, 0.f},
        {"Tj Yj fj «j» ƒj 「好」 j, 今天也要加油哦。", 48, 0.f},
        {"fj\n\nAV 雨停了，街角的书店亮着灯，她在窗边等你。", 24, 90.f},
    };
    TextPicture picture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_GT(typeOut(picture, c.text, c.pixels, c.box), 0);
    }
    // The fixture is worth its name only if a glyph does reach back.
    bool reachesBack = false;
    for (const char* pair : {"fj", "Tj", "AV", "Yj"}) {
        const std::string one(pair, 1);
        const auto before = drawnLine(40, one), after = drawnLine(40, pair);
        ASSERT_TRUE(before && after);
        for (int y = 0; y < std::min(before->height, after->height) && !reachesBack; ++y)
            for (int x = 0; x < before->width && !reachesBack; ++x) reachesBack = before->at(x, y) != after->at(x, y);
    }
    EXPECT_TRUE(reachesBack) << "no glyph of the fixture reaches into the one before it";
}

TEST_F(TextPictureTest, AnyOtherChangeComposesThePictureWhole) {
    const std::string page = "今天也要加油哦，我们一起去看海吧。";
    const std::string start = page.substr(0, 3 * 6);
    const auto whole = TextCache::get().layout(page, 30, 200.f, page);
    struct Case {
        const char* what;
        std::string text;
        int pixels;
        float box;
        Color3B rgb;
    };
    const Case cases[] = {
        {"another text", "雨停了，街角", 30, 200.f, kInk},
        {"a shorter text", page.substr(0, 3 * 5), 30, 200.f, kInk},
        {"another size", start, 28, 200.f, kInk},
        {"another box", start, 30, 120.f, kInk},
        {"another colour", start, 30, 200.f, Color3B{255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextPicture picture;
        Texture* first = picture.show(TextCache::get().layout(start, 30, 200.f, page), 30, kInk, whole->width,
                                      whole->height);
        ASSERT_NE(first, nullptr);
        const uint64_t before = first->version();
        const auto layout = TextCache::get().layout(c.text, c.pixels, c.box, page);
        Texture* t = picture.show(layout, c.pixels, c.rgb, whole->width, whole->height);
        ASSERT_NE(t, nullptr);
        PixelRect changed;
        EXPECT_FALSE(t->changedSince(before, changed)) << "changed only in part";
        std::vector<uint8_t> want;
        ASSERT_TRUE(renderText(*layout, c.pixels, c.rgb, LineAlign::Left, want));
        for (int y = 0; y < layout->height; ++y)
            ASSERT_TRUE(std::equal(want.begin() + std::ptrdiff_t(y) * layout->width * 4,
                                   want.begin() + std::ptrdiff_t(y + 1) * layout->width * 4,
                                   t->pixels().begin() + std::ptrdiff_t(y) * t->getWidth() * 4))
                << "row " << y;
    }
}

}  // namespace
