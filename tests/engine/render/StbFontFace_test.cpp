// The browser's font face (stb_truetype) against the desktop's (SDL_ttf) on the desktop's
// Chinese font: the same line metrics at every size the game uses, and the same width for every
// piece of every shipped paragraph the line filling may measure, so a page breaks into the same
// lines in the browser and fits the same boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedTexts.h"
#include "render/FontFace.h"
#include "render/LineBreaks.h"
#include "render/web/StbFontFace.h"

namespace {

// Twice the canvas's width: wider than any run the line filling measures.
constexpr int kWidestMeasured = 2 * 640;

// The sizes the game's scene files and screens draw text at, and a few around them.
const int kSizes[] = {20, 24, 26, 28, 30, 32, 34, 36, 40, 44};

class StbFontFace : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        font_ = engine::findSystemFont();
        if (font_.path.empty()) GTEST_SKIP() << "no Chinese font installed";
    }
    engine::SystemFont font_;
};

TEST_P(StbFontFace, MeasuresShippedTextAsSdlTtfDoes) {
    const int px = GetParam();
    std::string error;
    auto desktop = engine::openFontFace(font_.path, font_.index, px, error);
    ASSERT_TRUE(desktop) << error;
    auto browser = engine::openStbFontFace(font_.path, font_.index, px, nullptr, error);
    ASSERT_TRUE(browser) << error;
    EXPECT_EQ(browser->lineHeight(), desktop->lineHeight());
    EXPECT_EQ(browser->lineSkip(), desktop->lineSkip());

    std::vector<std::string> paragraphs = harness::shippedParagraphs(harness::ShippedTexts::Shown);
    ASSERT_GT(paragraphs.size(), 100u);
    // Latin text the content may come to hold: kerned pairs, narrow letters, digits.
    for (const char* latin : {"Hello, World! 123", "AVA To Wa", "Wij jij fi ff", "The quick brown fox 0.5%"})
        paragraphs.emplace_back(latin);
    int differing = 0;
    for (const std::string& text : paragraphs) {
        // Every run of pieces between two break opportunities, as the line filling measures them.
        std::vector<std::size_t> ends = engine::lineBreakOffsets(text);
        ends.insert(ends.begin(), 0);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            for (std::size_t j = i + 1; j < ends.size(); ++j) {
                const std::string piece = text.substr(ends[i], ends[j] - ends[i]);
                const int want = desktop->width(piece), got = browser->width(piece);
                if (want != got && ++differing <= 10)
                    ADD_FAILURE() << px << " px: \"" << piece << "\" is " << got << " wide, " << want << " on the desktop";
                // No box is wider than the canvas, so a longer run is never measured: the line
                // filling stops at the first piece past a line's end.
                if (want > kWidestMeasured) break;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_P(StbFontFace, FitsAsManyCharactersAsSdlTtf) {
    const int px = GetParam();
    std::string error;
    auto desktop = engine::openFontFace(font_.path, font_.index, px, error);
    auto browser = engine::openStbFontFace(font_.path, font_.index, px, nullptr, error);
    ASSERT_TRUE(desktop && browser) << error;
    const std::string line = "三月的雨，把海面揉成一片灰。开往青屿的小渡轮上";
    for (int limit : {0, px - 1, px, px * 5 + px / 2, px * 40})
        EXPECT_EQ(browser->fittingCharacters(line, limit), desktop->fittingCharacters(line, limit)) << limit;
}

INSTANTIATE_TEST_SUITE_P(Sizes, StbFontFace, testing::ValuesIn(kSizes));

TEST(StbFontFaceFile, AFileThatIsNoFontIsRefused) {
    const std::string path = std::string(VELUMINE_SOURCE_DIR) + "/res/json/story.json";
    std::string error;
    EXPECT_FALSE(engine::openStbFontFace(path, 0, 26, nullptr, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(engine::openStbFontFace("/nonexistent/font.ttf", 0, 26, nullptr, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
