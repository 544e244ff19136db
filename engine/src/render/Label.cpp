/*
 * Lays text out, turns it into a picture and draws that as one texture, clipped to the label's
 * box. Setters that can move glyphs or line breaks lay out at once, so the content size is current
 * when they return; a new colour or horizontal alignment only marks the picture stale. The picture
 * itself is made in refresh(), which draw() calls first, so several changes between two draws cost
 * one picture.
 */
#include "engine/render/Label.h"

#include <algorithm>
#include <cmath>

#include "TextPicture.h"
#include "TextRenderer.h"
#include "engine/core/Renderer.h"
#include "engine/render/Font.h"
#include "engine/render/TextCache.h"

namespace engine {

// Sets the fields directly rather than through the setters, so the text is laid out once, with its
// final size.
Label* Label::create(const std::string& text, float fontSize) {
    Label* label = createWithInit<Label>();
    if (!label) return nullptr;
    label->text_ = text;
    label->fontSize_ = fontSize;
    label->relayout();
    return label;
}

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    layout_ = std::make_shared<TextLayout>();
    return true;
}

Label::~Label() = default;

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setLineBreaksOf(const std::string& whole) {
    std::string clean = sanitizeUtf8(whole);
    if (clean == breakAs_) return;
    breakAs_ = std::move(clean);
    relayout();
}

void Label::setFontSize(float points) {
    if (points == fontSize_) return;
    fontSize_ = points;
    relayout();
}

void Label::setTextColor(Color4B c) {
    if (c == textColor_) return;
    // Alpha is applied when drawing; only a new colour needs new pixels.
    if (c.r != textColor_.r || c.g != textColor_.g || c.b != textColor_.b) dirty_ = true;
    textColor_ = c;
}

void Label::setAlignment(TextHAlign h, TextVAlign v) {
    if (h == hAlign_ && v == vAlign_) return;
    if (h != hAlign_) dirty_ = true;  // lines align inside the picture; vertical is placement only
    hAlign_ = h;
    vAlign_ = v;
}

void Label::setDimensions(Size box) {
    // A negative, infinite or NaN side becomes 0, which relayout() takes as "no box" on that side.
    box = {std::isfinite(box.width) ? std::max(0.f, box.width) : 0.f,
           std::isfinite(box.height) ? std::max(0.f, box.height) : 0.f};
    if (box == box_) return;
    box_ = box;
    relayout();
}

// relayout() must call Node::setContentSize, not this override, or the measured text size would
// come back as the box and fix the wrap width.
void Label::setContentSize(Size s) { setDimensions(s); }

void Label::relayout() {
    shown_ = sanitizeUtf8(text_);
    layout_ = TextCache::get().layout(shown_, fontPixelSize(fontSize_), box_.width, breakAs_);
    // Read after the layout: opening a face from another file raises the generation, and an older
    // number would force a second layout.
    fontGeneration_ = fontGeneration();
    textSize_ = {float(layout_->width), float(layout_->height)};
    Size content = textSize_;
    // A box 200 wide and 0 high around text 180 x 48 gives 200 x 48; without a width the box
    // height is ignored.
    if (box_.width > 0.f) content = {box_.width, box_.height > 0.f ? box_.height : textSize_.height};
    Node::setContentSize(content);
    dirty_ = true;
}

void Label::refresh() {
    // Has to precede the dirty_ test, as relayout() sets dirty_ when the font changed.
    if (fontGeneration_ != fontGeneration()) relayout();
    if (!dirty_) return;
    dirty_ = false;
    LineAlign align = hAlign_ == TextHAlign::Center  ? LineAlign::Center
                      : hAlign_ == TextHAlign::Right ? LineAlign::Right
                                                     : LineAlign::Left;
    const int pixelSize = fontPixelSize(fontSize_);
    const Color3B rgb{textColor_.r, textColor_.g, textColor_.b};
    // A text typed out on its page's lines grows in a picture of its own, composed again only
    // where the new characters change it.
    const bool typing = align == LineAlign::Left && !breakAs_.empty() && breakAs_.size() >= shown_.size() &&
                        breakAs_.compare(0, shown_.size(), shown_) == 0;
    if (typing) {
        if (!typed_) typed_ = std::make_unique<TextPicture>();
        const std::shared_ptr<const TextLayout> page = TextCache::get().layout(breakAs_, pixelSize, box_.width, breakAs_);
        rendered_ = typed_->show(layout_, pixelSize, rgb, page->width, page->height);
        return;
    }
    typed_.reset();
    // Shared with every label showing the same text the same way; never changed in place.
    rendered_ = TextCache::get().picture(shown_, pixelSize, box_.width, breakAs_, rgb, align);
}

void Label::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
    if (text_.empty()) return;
    refresh();
    if (!rendered_ || rendered_->getWidth() <= 0 || rendered_->getHeight() <= 0) return;
    // Adding 127 rounds to nearest: 128 * 127 / 255 is 63.75 and gives 64, not 63.
    const uint8_t alpha = uint8_t((opacity * textColor_.a + 127) / 255);
    if (alpha == 0) return;

    const float tw = textSize_.width, th = textSize_.height;
    const Size box = getContentSize();
    // Whole points keep the glyphs on the pixel grid at 1:1.
    float ox = 0.f, oy = 0.f;
    if (hAlign_ == TextHAlign::Center) ox = std::round((box.width - tw) * 0.5f);
    else if (hAlign_ == TextHAlign::Right) ox = box.width - tw;
    if (vAlign_ == TextVAlign::Top) oy = box.height - th;
    else if (vAlign_ == TextVAlign::Center) oy = std::round((box.height - th) * 0.5f);
    // Text past the box is cut off.
    const float x0 = std::max(0.f, ox), x1 = std::min(box.width, ox + tw);
    const float y0 = std::max(0.f, oy), y1 = std::min(box.height, oy + th);
    if (x1 <= x0 || y1 <= y0) return;
    // Node y runs upwards but picture rows run down, so the source row is measured from the text's
    // top edge, oy + th. Bottom-aligned text 80 high in a box of 50 starts at row 30.
    const Rect source(x0 - ox, (oy + th) - y1, x1 - x0, y1 - y0);
    const Affine place{1.f, 0.f, 0.f, 1.f, x0, y0};
    const Color3B c = getColor();
    renderer.drawTexture(*rendered_, rendered_->version(), source, world * place, Size(x1 - x0, y1 - y0),
                         Color4B{c.r, c.g, c.b, alpha});
}

}  // namespace engine
