/*
 * Shows a string through an inner label and keeps the widget's box equal to the label's. Changes
 * to the string, font size, text area or shrink flag go through fitFontSize(), which derives the
 * label's size from the requested fontSize_ and then copies the label's box. The label is made in
 * init(), which must succeed before the other methods are used.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Font.h"

namespace engine {

Text* Text::create(const std::string& text, float fontSize) {
    Text* t = createWithInit<Text>();
    if (!t) return nullptr;
    t->setFontSize(fontSize);
    t->setString(text);
    return t;
}

bool Text::init() {
    if (!Widget::init()) return false;
    label_ = Label::create("", 24.f);
    if (!label_) return false;
    label_->setAnchorPoint({0.f, 0.f});
    label_->setPosition(0.f, 0.f);
    followLabel();
    return true;
}

// Names the base version because Text's own setContentSize() sets the text area and refits, which
// would come back here without end.
void Text::followLabel() { Widget::setContentSize(label_->getContentSize()); }

void Text::setString(const std::string& text) {
    label_->setString(text);
    fitFontSize();
}
const std::string& Text::getString() const { return label_->getString(); }

void Text::setFontSize(float points) {
    fontSize_ = points;
    fitFontSize();
}
// The size asked for, which can be larger than the one the label draws with after shrinking.
float Text::getFontSize() const { return fontSize_; }

void Text::setLineBreaksOf(const std::string& whole) {
    label_->setLineBreaksOf(whole);
    followLabel();
}

void Text::setShrinkToFit(bool on) {
    shrink_ = on;
    fitFontSize();
}

void Text::fitFontSize() {
    float size = fontSize_;
    const float width = label_->getDimensions().width;
    const std::string& text = label_->getString();
    if (shrink_ && width > 0.f && !text.empty() && fontSize_ > 1.f) {
        // Text width grows about in proportion to the size: start from that guess, then step to
        // the largest whole size that fits (glyphs snap to pixels, so the guess may be off by one).
        const float natural = measureText(text, fontSize_).width;
        if (natural > width) {
            // With fontSize_ 30, width 100 and a natural width of 160 the guess is floor(18.75) =
            // 18. The loops then step down while the text is too wide, or up while the next size
            // still fits, staying below fontSize_ and never under 1.
            size = std::max(1.f, std::floor(fontSize_ * width / natural));
            while (size > 1.f && measureText(text, size).width > width) size -= 1.f;
            while (size + 1.f < fontSize_ && measureText(text, size + 1.f).width <= width) size += 1.f;
        }
    }
    label_->setFontSize(size);
    followLabel();
}

void Text::setTextColor(Color4B c) { label_->setTextColor(c); }
Color4B Text::getTextColor() const { return label_->getTextColor(); }

void Text::setTextHorizontalAlignment(TextHAlign h) { label_->setAlignment(h, label_->getVerticalAlignment()); }
void Text::setTextVerticalAlignment(TextVAlign v) { label_->setAlignment(label_->getHorizontalAlignment(), v); }
TextHAlign Text::getTextHorizontalAlignment() const { return label_->getHorizontalAlignment(); }
TextVAlign Text::getTextVerticalAlignment() const { return label_->getVerticalAlignment(); }

void Text::setTextAreaSize(Size box) {
    label_->setDimensions(box);
    fitFontSize();
}
Size Text::getTextAreaSize() const { return label_->getDimensions(); }

// A size given to the widget becomes the text area; the box is then whatever the label reports.
void Text::setContentSize(Size s) { setTextAreaSize(s); }

void Text::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
    label_->visit(renderer, world, opacity, true);
    // The label may learn its size only when it renders; the widget's box follows it.
    followLabel();
}

}  // namespace engine
