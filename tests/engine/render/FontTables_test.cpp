// Reading a font file's tables: whether its glyphs change with their neighbours, for the fonts
// on the machine and for damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/FontTables.h"

using engine::substitutesGlyphs;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontTables, TellsFontsWhoseGlyphsJoinFromThoseThatDrawOneGlyphACharacter) {
    struct Case {
        const char* path;
        bool required;  // a package the game needs; the other only comes with fontconfig
        bool substitutes;
    };
    const Case cases[] = {
        {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", true, false},  // a GSUB table with no feature
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false, true},  // ligatures ("fl", lam-alef)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (!std::filesystem::exists(c.path)) {
            if (c.required) ADD_FAILURE() << "missing (fonts-wqy-microhei)";
            continue;
        }
        const std::vector<uint8_t> font = fileBytes(c.path);
        EXPECT_EQ(substitutesGlyphs(font.data(), font.size(), 0), c.substitutes);
        // Cut short anywhere in its tables: taken as joining.
        for (std::size_t cut : {std::size_t(0), std::size_t(11), std::size_t(40), std::size_t(300)})
            EXPECT_TRUE(substitutesGlyphs(font.data(), cut, 0)) << "cut at " << cut;
    }
    // A collection asked for a face it lacks.
    const std::vector<uint8_t> collection = fileBytes(cases[0].path);
    EXPECT_TRUE(substitutesGlyphs(collection.data(), collection.size(), 40));
    // A bare font with no tables at all draws one glyph a character.
    const uint8_t bare[12] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(substitutesGlyphs(bare, sizeof bare, 0));
    EXPECT_TRUE(substitutesGlyphs(nullptr, 0, 0));
}

}  // namespace
