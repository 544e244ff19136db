// Where wrapped lines end: Chinese punctuation that must not start (or end) a line, Latin words
// kept whole, no text lost or doubled, and a paragraph that does not end on a lone character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "engine/render/Font.h"

namespace {

// Closing marks: none may begin a line.
const std::vector<std::string> kClosing = {"。", "，", "、", "！", "？", "；", "：", "」", "』", "）", "…", "”", "’", "》"};
// Opening marks: none may end a line.
const std::vector<std::string> kOpening = {"「", "『", "（", "“", "‘", "《"};

bool startsWithAny(const std::string& s, const std::vector<std::string>& marks) {
    for (const auto& m : marks)
        if (s.compare(0, m.size(), m) == 0) return true;
    return false;
}

bool endsWithAny(const std::string& s, const std::vector<std::string>& marks) {
    for (const auto& m : marks)
        if (s.size() >= m.size() && s.compare(s.size() - m.size(), m.size(), m) == 0) return true;
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l;
    return all;
}

class LineBreak : public harness::EngineTest {
protected:
    static constexpr float kSize = 26.f;
    float han() { return engine::measureText("书", kSize).width; }
};

// Texts that put every kind of closing and opening mark where a naive break would split it off.
const char* const kTexts[] = {
    "谢谢你，陪我收集了这么多颗心。如果你的心里也有一个想送的人——现在，就去送给他吧。",
    "她说：「晚晚，把心一颗一颗拾回来。」我没有回答。",
    "门缝里塞着一颗纸折的心！是谁？是谁呢？我问了三遍……没有人回答；只有雨声。",
    "奶奶的信（写在旧账本的背面）里说：“书屋交给你了。”《拾心》是她的书、她的字、她的心。",
    "风停了。灯亮了。船来了。人走了。",
};

TEST_F(LineBreak, NoLineStartsWithClosingOrEndsWithOpeningPunctuation) {
    const float ch = han();
    ASSERT_GT(ch, 0.f);
    for (const char* text : kTexts) {
        // Every box from three to twenty characters wide, so each mark lands at a line's edge
        // somewhere. (Narrower boxes cannot hold "来。」" whole and must split it.)
        for (int columns = 3; columns <= 20; ++columns) {
            SCOPED_TRACE(std::string(text) + " in " + std::to_string(columns) + " columns");
            std::vector<std::string> lines = engine::wrapText(text, kSize, columns * ch + 0.5f);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(joined(lines), text);  // nothing lost, nothing doubled
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_LE(engine::measureText(lines[i], kSize).width, columns * ch + 0.5f) << lines[i];
                if (i > 0) {
                    EXPECT_FALSE(startsWithAny(lines[i], kClosing)) << "line " << i << ": " << lines[i];
                }
                if (i + 1 < lines.size()) {
                    EXPECT_FALSE(endsWithAny(lines[i], kOpening)) << "line " << i << ": " << lines[i];
                }
            }
        }
    }
}

TEST_F(LineBreak, ParagraphDoesNotEndOnALoneCharacter) {
    const float ch = han();
    struct Case {
        const char* name;
        std::string text;
        int columns;
        std::string lastLine;
    };
    const Case cases[] = {
        // Eleven characters in five columns: "吧。" alone at the end brings "他" down with it.
        {"character_and_full_stop", "一二三四五六七八他吧。", 5, "他吧。"},
        {"single_character", "一二三四五六七八九十他", 5, "十他"},
        {"character_between_closing_marks", "又是一个春天。拾心书屋的门口多了一只小小的木邮箱，上面写着：“心，留给你想送的人。”",
         20, "的人。”"},
        // Two characters, each a piece of its own, are company enough.
        {"two_pieces_stay", "一二三四五六七八九十他吧。", 5, "他吧。"},
        // The last line of each paragraph, not only the text's.
        {"each_paragraph", "一二三四五六吧。\n一二三四五六吧。", 6, "六吧。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = engine::wrapText(c.text, kSize, c.columns * ch + 0.5f);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), c.lastLine);
    }
    // The first paragraph's end is mended too.
    std::vector<std::string> two = engine::wrapText("一二三四五六吧。\n一二三四五六吧。", kSize, 6 * ch + 0.5f);
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[1], "六吧。");
}

TEST_F(LineBreak, ATextBeingRevealedKeepsTheLinesOfTheWholeText) {
    // Revealed one character at a time, the start of a page is laid out on the whole page's lines:
    // no character ever jumps to the next line when the one after it arrives.
    const std::string whole = "如果你的心里也有一个想送的人——现在，就去送给他吧。Velumine is here.";
    const float width = 6 * han() + 0.5f;
    const std::vector<std::string> final = engine::wrapText(whole, kSize, width);
    for (std::size_t n = 1; n <= whole.size(); ++n) {
        if (n < whole.size() && (static_cast<unsigned char>(whole[n]) & 0xC0) == 0x80) continue;  // mid-character
        const std::string part = whole.substr(0, n);
        SCOPED_TRACE(part);
        std::vector<std::string> lines = engine::wrapText(part, kSize, width, whole);
        ASSERT_LE(lines.size(), final.size());
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], final[i]);
        EXPECT_EQ(final[lines.size() - 1].compare(0, lines.back().size(), lines.back()), 0) << lines.back();
    }
    // A text that is not the start of the whole one is laid out on its own.
    EXPECT_EQ(engine::wrapText("另一段话", kSize, width, whole), engine::wrapText("另一段话", kSize, width));
}

TEST_F(LineBreak, LatinWordsStayWholeBesideChinese) {
    const float ch = han();
    std::vector<std::string> lines = engine::wrapText("我在Velumine书屋等你", kSize, 5 * ch);
    ASSERT_GE(lines.size(), 2u);
    bool whole = false;
    for (const auto& l : lines) whole = whole || l.find("Velumine") != std::string::npos;
    EXPECT_TRUE(whole) << joined(lines);
    // A word wider than the box is still cut to fit rather than overflowing it.
    for (const auto& l : engine::wrapText("Velumine", kSize, 2 * ch)) EXPECT_LE(engine::measureText(l, kSize).width, 2 * ch);
}

}  // namespace
