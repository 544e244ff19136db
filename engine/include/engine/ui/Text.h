// A text widget: a label's text, font size, colour and alignment, optionally wrapped in a box.
// Not touch-enabled by default.
#pragma once

#include <string>

#include "engine/render/Label.h"
#include "engine/ui/Widget.h"

namespace engine {

class Text : public Widget {
public:
    static Text* create(const std::string& text = "", float fontSize = 24.f);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const;
    // Points.
    void setFontSize(float points);
    float getFontSize() const;
    // The colour of the glyphs; the node's opacity multiplies its alpha.
    void setTextColor(Color4B c);
    Color4B getTextColor() const;
    void setTextHorizontalAlignment(TextHAlign h);
    void setTextVerticalAlignment(TextVAlign v);
    TextHAlign getTextHorizontalAlignment() const;
    TextVAlign getTextVerticalAlignment() const;
    // A box of (w, h) > 0 wraps lines at w and aligns the text inside; the content size is then the
    // box. (0, 0), the default, sizes the widget to its text.
    void setTextAreaSize(Size box);
    Size getTextAreaSize() const;
    // Same as setTextAreaSize: a text widget's size is its box.
    void setContentSize(Size s) override;
    // Lines break as they would for `whole` while the text is the start of it (Label::setLineBreaksOf).
    void setLineBreaksOf(const std::string& whole);
    // With a box, a text that would not fit its width on one line is drawn in smaller type, the
    // largest that fits (a counter that grows never wraps); a text that fits keeps the font size.
    // getFontSize() stays the size asked for. Off by default.
    void setShrinkToFit(bool on);
    bool isShrinkToFit() const { return shrink_; }

    // The label that draws the text; owned by the widget, valid while it lives. Not a child.
    Label* getLabel() const { return label_.get(); }

    void draw(Renderer& renderer, const Affine& world, uint8_t opacity) override;

    Text() = default;

private:
    void followLabel();
    void fitFontSize();
    RefPtr<Label> label_;
    float fontSize_ = 24.f;  // asked for; the label's may be smaller while shrinking
    bool shrink_ = false;
};

}  // namespace engine
