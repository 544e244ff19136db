// The engine's own line breaking rules (the browser's) against ICU's (the desktop's): every
// paragraph the game ships must break at the same places, and punctuation must be told apart the
// same way, so a page wraps alike on both and fits the same boxes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "render/LineBreakRules.h"
#include "render/LineBreaks.h"

namespace {

void collectStrings(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        std::size_t start = 0;
        for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(s.substr(start, nl - start));
        out.push_back(s.substr(start));
    } else if (j.is_structured()) {
        for (const auto& item : j) collectStrings(item, out);
    }
}

// Every text of the shipped content: the story, the subtitles and the scene files' labels.
std::vector<std::string> shippedParagraphs() {
    std::vector<std::string> out;
    const std::filesystem::path res = std::filesystem::path(VELUMINE_SOURCE_DIR) / "res";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(res)) {
        const auto ext = entry.path().extension();
        if (ext != ".json" && ext != ".csb") continue;
        std::ifstream in(entry.path());
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_discarded()) collectStrings(j, out);
    }
    return out;
}

std::vector<uint32_t> codePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = len == 1 ? b : (b & (0x7F >> len));
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += len;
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
    std::vector<std::string> texts = shippedParagraphs();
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
    for (const std::string& text : shippedParagraphs())
        for (uint32_t cp : codePoints(text)) points.insert(cp);
    for (uint32_t cp : points) EXPECT_EQ(engine::rulePunctuation(cp), engine::isPunctuation(cp)) << std::hex << cp;
}

TEST(LineBreakRules, EmptyParagraphHasNoBreaks) { EXPECT_TRUE(engine::ruleLineBreakOffsets("").empty()); }

}  // namespace
