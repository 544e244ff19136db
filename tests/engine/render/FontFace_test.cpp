// The font face's short cuts for a line that grows: measured and drawn from the start it grew
// from, it measures and draws as the line on its own, pixel for pixel, for every line the story
// reader types out and for Latin glyphs that overhang and kern.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/platform/Utf8.h"
#include "engine/render/Font.h"
#include "render/FontFace.h"
#include "render/TextRenderer.h"

using namespace engine;

namespace {

std::vector<std::string> storyPages() {
    std::ifstream in(std::filesystem::path(VELUMINE_SOURCE_DIR) / "res/json/story.json");
    const nlohmann::json story = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> pages;
    if (story.is_array())
        for (const auto& r : story) pages.push_back(sanitizeUtf8(r.value("msg", std::string())));
    return pages;
}

class FontFaceGrowth : public harness::EngineTest {
protected:
    // Types `text` out on `face`, each step measured from the step before and, for its first
    // `drawn` bytes, drawn from it too, and checks each against the text so far measured and
    // drawn on its own. The steps whose drawing differs.
    static int typeOut(FontFace& face, const std::string& text, std::size_t drawn = std::string::npos) {
        int wrong = 0;
        std::string start;
        std::vector<uint8_t> before;  // `start` drawn on its own
        int bw = 0, bh = 0;
        for (std::size_t i = 0; i < text.size();) {
            uint32_t cp = 0;
            i += decodeUtf8(text, i, cp);
            const std::string next = text.substr(0, i);
            if (!start.empty()) EXPECT_EQ(face.widthOfLonger(start, face.width(start), next), face.width(next)) << next;
            if (i <= drawn) {
                std::vector<uint8_t> alone, grown;
                int aw = 0, ah = 0, gw = 0, gh = 0;
                EXPECT_TRUE(face.drawLine(next, alone, aw, ah));
                if (!start.empty()) {
                    EXPECT_TRUE(face.drawLongerLine(start, before, bw, bh, next, grown, gw, gh));
                    if (gw != aw || gh != ah || grown != alone) ++wrong;
                }
                before = std::move(alone);
                bw = aw;
                bh = ah;
            }
            start = next;
        }
        return wrong;
    }
};

// Each line of each page as the reader types it out, and measured on to the paragraph's end as
// filling the page's lines tries it (a line and the pieces past it).
TEST_F(FontFaceGrowth, EveryLineTheReaderTypesOutGrowsAsItIsDrawnAlone) {
    ASSERT_FALSE(currentFontFile().empty()) << "no CJK font (fonts-wqy-microhei)";
    constexpr int kPixels = 30;  // the reader's message, in its 536-point box
    FontFace* face = fontForPixelSize(kPixels);
    ASSERT_NE(face, nullptr);
    for (const std::string& page : storyPages()) {
        TextLayout layout;
        ASSERT_TRUE(layoutText(page, kPixels, 536.f, layout));
        std::size_t at = 0;
        for (const std::string& line : layout.lines) {
            at = page.find(line, at);
            ASSERT_NE(at, std::string::npos) << line;
            const std::string rest = page.substr(at, page.find('\n', at) - at);
            SCOPED_TRACE(rest);
            EXPECT_EQ(typeOut(*face, rest, line.size()), 0);
            if (HasFailure()) return;
            at += line.size();
        }
    }
}

TEST_F(FontFaceGrowth, GlyphsThatOverhangOrKernGrowAsTheyAreDrawnAlone) {
    ASSERT_FALSE(currentFontFile().empty()) << "no CJK font (fonts-wqy-microhei)";
    for (int pixels : {24, 40, 48}) {
        FontFace* face = fontForPixelSize(pixels);
        ASSERT_NE(face, nullptr);
        for (const char* line : {"fjord AVATAR Wavy jiffy fj", "Tj Yj «j» ƒj 「好」 j, 今天也要加油哦。", "AV To LT Vo y, r. f’"}) {
            SCOPED_TRACE(std::string(line) + " at " + std::to_string(pixels));
            EXPECT_EQ(typeOut(*face, line), 0);
        }
    }
}

}  // namespace
