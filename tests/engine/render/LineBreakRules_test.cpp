// The engine's own line breaking rules (the browser's) against ICU's (the desktop's): every
// paragraph the game ships must break at the same places, and punctuation must be told apart the
// same way, so a page wraps alike on both and fits the same boxes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "render/LineBreakRules.h"
#include "ShippedTexts.h"
#include "engine/platform/Utf8.h"
#include "render/LineBreaks.h"

namespace {

std::vector<uint32_t> codePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        i += engine::decodeUtf8(s, i, cp);
        out.push_back(cp);
    }
    return out;
}

// Mixed texts the content may come to hold: Latin words and numbers among Chinese, spaces before
// closing marks, dashes and ellipses, brackets of both widths.
const char* const kMixed[] = {
    "Hello world, this is a test.",
    "我叫TA，TA叫我。",
    "价格是1,000元（含税）。",
    "他说 “好的” 然后走了。",
    "等一下——真的吗？",
    "嗯……好吧",
    "the e-mail (sent) [twice] {once}!",
    "第12话：雨停了",
    "100% 的心",
    "《拾心》、《海》",
    "「你好」『再见』",
    "word !",
    "  leading spaces",
    "trailing spaces   ",
    "他说‘好’。他说“好”。",
    "f(x) = y（或者z）",
    "a“答”b",
};

TEST(LineBreakRules, ShippedAndMixedTextsBreakWhereIcuBreaksThem) {
    std::vector<std::string> texts = harness::shippedParagraphs(harness::ShippedTexts::All);
    ASSERT_GT(texts.size(), 100u) << "the shipped story was not found";
    texts.insert(texts.end(), std::begin(kMixed), std::end(kMixed));
    for (const std::string& text : texts) {
        EXPECT_EQ(engine::ruleLineBreakOffsets(text), engine::lineBreakOffsets(text)) << text;
    }
}

TEST(LineBreakRules, PunctuationIsWhatIcuCallsPunctuation) {
    std::set<uint32_t> points;
    for (auto [from, to] : {std::pair{0x20u, 0x2FFu}, {0x2000u, 0x206Fu}, {0x3000u, 0x30FFu}, {0xFE10u, 0xFE6Fu},
                            {0xFF00u, 0xFFEFu}})
        for (uint32_t cp = from; cp <= to; ++cp) points.insert(cp);
    for (const std::string& text : harness::shippedParagraphs(harness::ShippedTexts::All))
        for (uint32_t cp : codePoints(text)) points.insert(cp);
    for (uint32_t cp : points) EXPECT_EQ(engine::rulePunctuation(cp), engine::isPunctuation(cp)) << std::hex << cp;
}

TEST(LineBreakRules, EmptyParagraphHasNoBreaks) { EXPECT_TRUE(engine::ruleLineBreakOffsets("").empty()); }

}  // namespace
