// A text that shrinks to fit its box: a counter that grows stays on one line inside its field,
// and short texts keep the size asked for.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/render/Font.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

class TextShrink : public harness::EngineTest {};

TEST_F(TextShrink, LongTextTakesTheLargestSizeThatFitsOnOneLine) {
    RefPtr<Text> text(Text::create("", 34.f));
    text->setTextAreaSize({128.f, 50.f});
    text->setShrinkToFit(true);
    const float oneLine = measureText("0", 34.f).height;
    struct Case {
        const char* text;
        bool keepsSize;
    } cases[] = {{"0", true}, {"12", true}, {"12345", true}, {"123456789", false}, {"2147483647", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        text->setString(c.text);
        const float drawn = text->getLabel()->getFontSize();
        EXPECT_EQ(text->getFontSize(), 34.f);  // the size asked for is kept for later texts
        if (c.keepsSize) {
            EXPECT_EQ(drawn, 34.f);
        } else {
            EXPECT_LT(drawn, 34.f);
            // The largest whole size: one point more would not fit.
            EXPECT_GT(measureText(c.text, drawn + 1.f).width, 128.f);
        }
        EXPECT_LE(text->getLabel()->getTextSize().width, 128.f);
        EXPECT_LE(text->getLabel()->getTextSize().height, oneLine);  // never wraps
    }
    // Switched off, the same text wraps at the box in the size asked for.
    text->setString("123456789");
    text->setShrinkToFit(false);
    EXPECT_EQ(text->getLabel()->getFontSize(), 34.f);
    EXPECT_GT(text->getLabel()->getTextSize().height, oneLine);
}

}  // namespace
