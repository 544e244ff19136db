/*
 * Checks what the text cache shares between labels, what it keeps apart and what it drops. Labels
 * are drawn directly into a recording renderer, without a scene, and the tests then compare either
 * the identity of the textures they show or the pixels inside them. The cache is one object shared
 * by all the tests here, so its budget is saved and restored around each, and tests that need a
 * cold start empty it themselves. Eviction depends on which labels are still alive, so those tests
 * release a label and drain the autorelease pool before looking.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Harness.h"
#include "RecordingRenderer.h"
#include "engine/render/Label.h"
#include "engine/core/Ref.h"
#include "engine/render/TextCache.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

class TextCacheTest : public harness::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        budget = cache().budget();
    }
    void TearDown() override {
        cache().setBudget(budget);
        EngineTest::TearDown();
    }
    static TextCache& cache() { return TextCache::get(); }
    std::size_t budget = 0;  // the default, put back after each test
    // The picture a label of this text shows once drawn.
    Texture* shown(Label* label) {
        renderer.clear();
        // Drawing is what brings the label's picture up to date, so the texture is read only after
        // this visit. The identity transform and full opacity leave the label's own settings as
        // the only variables.
        label->visit(renderer, Affine{}, 255, false);
        return label->getRenderedTexture();
    }
    // The pixels of the text in the picture a label shows (its top left, the text's size).
    std::vector<uint8_t> textPixels(Label* label) {
        // The texture may be larger than the text, so rows are cut out one by one: with text 10
        // pixels wide in a texture 16 wide, 40 bytes are taken from each 64-byte row. The size
        // expectations don't stop the function, so the minimums below keep the copy inside the
        // texture if one fails. A label with no picture gives an empty vector.
        Texture* t = shown(label);
        if (!t) return {};
        const int w = int(label->getTextSize().width), h = int(label->getTextSize().height);
        EXPECT_LE(w, t->getWidth());
        EXPECT_LE(h, t->getHeight());
        std::vector<uint8_t> out;
        for (int y = 0; y < std::min(h, t->getHeight()); ++y) {
            const uint8_t* row = t->pixels().data() + static_cast<std::size_t>(y) * t->getWidth() * 4;
            out.insert(out.end(), row, row + std::min(w, t->getWidth()) * 4);
        }
        return out;
    }
    harness::RecordingRenderer renderer;
};

TEST_F(TextCacheTest, LabelsShowingTheSameTextTheSameWayShareOnePicture) {
    RefPtr<Label> a = Label::create("同一行字", 28);
    Texture* picture = shown(a.get());
    ASSERT_NE(picture, nullptr);
    struct Case {
        const char* what;
        std::function<void(Label*)> look;
        bool shared;
    };
    // Position, opacity and text alpha can be applied when the picture is drawn, so they must not
    // split the cache. Whatever changes the stored pixels or their arrangement needs a picture of
    // its own.
    const Case cases[] = {
        {"the same", [](Label*) {}, true},
        {"moved, faded, other alpha", [](Label* l) {
             l->setPosition(9.f, 9.f);
             l->setOpacity(40);
             l->setTextColor({255, 255, 255, 90});
         }, true},
        {"another colour", [](Label* l) { l->setTextColor({255, 0, 0, 255}); }, false},
        {"another size", [](Label* l) { l->setFontSize(29); }, false},
        {"centred lines", [](Label* l) { l->setAlignment(TextHAlign::Center, TextVAlign::Top); }, false},
        {"a wrapping box", [](Label* l) { l->setDimensions({90.f, 0.f}); }, false},
        {"another text", [](Label* l) { l->setString("另一行字"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<Label> b = Label::create("同一行字", 28);
        c.look(b.get());
        EXPECT_EQ(shown(b.get()) == picture, c.shared);
    }
    EXPECT_EQ(a->getRenderedTexture(), picture) << "the first label's picture is left as it was";
}

// A text being revealed breaks where its whole text will: the same characters broken otherwise are
// another layout, never the one kept for the text on its own.
TEST_F(TextCacheTest, ATextBrokenAsALongerOneIsKeptApart) {
    const std::string whole = "一二三四五六七八九十";
    // Each of these characters takes three bytes in UTF-8, so the cut at byte 15 falls between
    // characters.
    const std::string part = whole.substr(0, 3 * 5);  // five characters
    auto label = [&](bool revealing) {
        RefPtr<Label> l = Label::create(part, 24);
        l->setDimensions({24.f * 4.f, 0.f});
        if (revealing) l->setLineBreaksOf(whole);
        return l;
    };
    // This compares the identity of the two layouts, so it fails if the cache's key ignores the
    // longer text, even before anything is drawn.
    EXPECT_NE(cache().layout(part, 24, 24.f * 4.f), cache().layout(part, 24, 24.f * 4.f, whole));
    RefPtr<Label> alone = label(false), revealing = label(true), again = label(true);
    const std::vector<uint8_t> a = textPixels(alone.get()), b = textPixels(revealing.get());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(textPixels(again.get()), b);
    // A plain label made after the revealing ones must still get the first pixels, which shows
    // that neither kind has replaced the other.
    EXPECT_EQ(textPixels(label(false).get()), a);
}

// Typing out keeps the page's lines and the lines drawn lately: pages typed out in turns, and
// the same page at another size, still show at every step the pixels each shows typed out alone.
TEST_F(TextCacheTest, PagesTypedOutInTurnsShowWhatEachShowsAlone) {
    struct Page {
        std::string text;
        float size;
    };
    const Page pages[] = {
        {"今天也要加油哦，我们一起去看海吧。", 24.f},
        {"雨停了，街角的书店亮着灯，她在窗边等你。", 24.f},
        {"今天也要加油哦，我们一起去看海吧。", 30.f},
    };
    auto steps = [](const std::string& t) {
        std::vector<std::size_t> ends;
        // An end is recorded where the next byte does not continue a UTF-8 character, that is,
        // where its top two bits are not 10. A text of two three-byte characters gives 3 and 6, so
        // no step cuts a character in half.
        for (std::size_t i = 1; i <= t.size(); ++i)
            if (i == t.size() || (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) ends.push_back(i);
        return ends;
    };
    auto typist = [](const Page& p) {
        RefPtr<Label> l = Label::create("", p.size);
        l->setDimensions({p.size * 5.5f, 0.f});
        l->setLineBreaksOf(p.text);
        return l;
    };
    auto pixelsOf = [&](Label* l, const std::string& text) {
        l->setString(text);
        return textPixels(l);
    };
    // Indexed by page, then by step: the expected pixels for every prefix of every page.
    std::vector<std::vector<std::vector<uint8_t>>> alone;
    for (const Page& p : pages) {
        // Emptied before each page, so the reference pixels owe nothing to lines cached for
        // another page.
        cache().removeAll();
        RefPtr<Label> l = typist(p);
        alone.emplace_back();
        for (std::size_t end : steps(p.text)) alone.back().push_back(pixelsOf(l.get(), p.text.substr(0, end)));
    }
    cache().removeAll();
    std::vector<RefPtr<Label>> typists;
    for (const Page& p : pages) typists.push_back(typist(p));
    // Each round gives every unfinished page one more character. The first and third pages have 17
    // steps and the second has 20, so the last rounds type only the second, and the first round
    // with nothing left to type ends the loop.
    for (std::size_t step = 0;; ++step) {
        bool any = false;
        for (std::size_t k = 0; k < std::size(pages); ++k) {
            const std::vector<std::size_t> ends = steps(pages[k].text);
            if (step >= ends.size()) continue;
            any = true;
            SCOPED_TRACE("page " + std::to_string(k) + ", step " + std::to_string(step));
            EXPECT_EQ(pixelsOf(typists[k].get(), pages[k].text.substr(0, ends[step])), alone[k][step]);
        }
        if (!any) break;
    }
}

TEST_F(TextCacheTest, OverBudgetPicturesNoLabelShowsGoAndShownOnesStay) {
    RefPtr<Label> kept = Label::create("留下", 40);
    Texture* keptPicture = shown(kept.get());
    ASSERT_NE(keptPicture, nullptr);
    uint64_t goneVersion = 0;
    {
        RefPtr<Label> passing = Label::create("过客", 40);
        // The version is kept instead of the pointer, because a new texture could be allocated at
        // the address of the freed one.
        goneVersion = shown(passing.get())->version();
    }
    // The pool may still hold references to the label that went out of scope; until they are
    // released its picture could count as shown.
    AutoreleasePool::drain();
    EXPECT_EQ(cache().pictureCount(), 2u);
    // One byte is less than any picture needs, so everything that may go does so within this call.
    // The shown picture stays although it alone exceeds the budget.
    cache().setBudget(1);
    EXPECT_EQ(cache().pictureCount(), 1u);
    EXPECT_EQ(cache().bytesHeld(), keptPicture->pixels().size());
    RefPtr<Label> again = Label::create("过客", 40);
    EXPECT_NE(shown(again.get())->version(), goneVersion) << "made anew";
    EXPECT_EQ(shown(kept.get()), keptPicture);
}

TEST_F(TextCacheTest, MemoryPressureKeepsOnlyWhatLabelsShow) {
    RefPtr<Label> kept = Label::create("留下", 40);
    Texture* keptPicture = shown(kept.get());
    {
        RefPtr<Label> passing = Label::create("过客", 40);
        shown(passing.get());
    }
    AutoreleasePool::drain();
    // The budget is untouched here: the unused picture must go even though the cache has not been
    // made to run short of room.
    cache().removeUnused();
    EXPECT_EQ(cache().pictureCount(), 1u);
    EXPECT_EQ(shown(kept.get()), keptPicture);
}

}  // namespace
