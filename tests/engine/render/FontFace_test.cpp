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
    // Types `line` out on `face`, each step measured and drawn from the step before, and checks
    // each against the line measured and drawn on its own. The steps whose drawing differs.
    static int typeOut(FontFace& face, const std::string& line) {
        int wrong = 0;
        std::string start;
        for (std::size_t i = 0; i < line.size();) {
            uint32_t cp = 0;
            i += decodeUtf8(line, i, cp);
            const std::string next = line.substr(0, i);
            std::vector<uint8_t> alone, grown, before;
            int aw = 0, ah = 0, gw = 0, gh = 0, bw = 0, bh = 0;
            EXPECT_TRUE(face.drawLine(next, alone, aw, ah));
            if (start.empty()) {
                start = next;
                continue;
            }
            EXPECT_EQ(face.widthOfLonger(start, face.width(start), next), face.width(next)) << next;
            EXPECT_TRUE(face.drawLine(start, before, bw, bh));
            EXPECT_TRUE(face.drawLongerLine(start, before, bw, bh, next, grown, gw, gh));
            if (gw != aw || gh != ah || grown != alone) ++wrong;
            start = next;
        }
        return wrong;
    }
};

TEST_F(FontFaceGrowth, EveryLineTheReaderTypesOutGrowsAsItIsDrawnAlone) {
    ASSERT_FALSE(currentFontFile().empty()) << "no CJK font (fonts-wqy-microhei)";
    constexpr int kPixels = 30;  // the reader's message, in its 536-point box
    FontFace* face = fontForPixelSize(kPixels);
    ASSERT_NE(face, nullptr);
    for (const std::string& page : storyPages()) {
        TextLayout layout;
        ASSERT_TRUE(layoutText(page, kPixels, 536.f, layout));
        for (const std::string& line : layout.lines) {
            SCOPED_TRACE(line);
            EXPECT_EQ(typeOut(*face, line), 0);
            if (HasFailure()) return;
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
