// A node that shows a UTF-8 text in the game's CJK font: size, colour, alignment, wrapping in a box.
// Any byte string is accepted, including one cut in the middle of a character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/render/Texture.h"

namespace engine {

struct TextLayout;
class TextPicture;

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

class Label : public Node {
public:
    // Anchored at its centre, like a sprite.
    static Label* create(const std::string& text = "", float fontSize = 24.f);
    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontSize(float points);
    float getFontSize() const { return fontSize_; }
    // The text's colour; the node's opacity multiplies its alpha.
    void setTextColor(Color4B c);
    Color4B getTextColor() const { return textColor_; }
    void setAlignment(TextHAlign h, TextVAlign v);
    TextHAlign getHorizontalAlignment() const { return hAlign_; }
    TextVAlign getVerticalAlignment() const { return vAlign_; }
    // A box of (w, h) > 0 wraps lines at w and aligns the text inside it; the content size is then
    // the box, and text beyond it is cut off. With no box (0, 0) the content size is the text's own
    // size. A box of (w, 0) wraps at w and takes the wrapped text's height. Design points.
    void setDimensions(Size box);
    Size getDimensions() const { return box_; }
    // Sets the box (as setDimensions): a label's size is its box.
    void setContentSize(Size s) override;
    // Lines break where they would for `whole` while the text is the start of it, so a text
    // revealed character by character keeps its final lines (no word jumps to the next line as
    // the next character arrives). "" (the default) breaks the text on its own.
    void setLineBreaksOf(const std::string& whole);
    // The laid-out text's own size in design points, whatever the box.
    Size getTextSize() const { return textSize_; }
    // The picture the text was last drawn into (valid until the next change); null before the
    // first draw. The text takes its top left, getTextSize() large; a text being typed out (see
    // setLineBreaksOf) is drawn into a picture of the whole text's size, changed in place as it
    // grows. For tests and render targets.
    Texture* getRenderedTexture() const { return rendered_.get(); }

    void draw(Renderer& renderer, const Affine& world, uint8_t opacity) override;

protected:
    ~Label() override;

private:
    void relayout();  // breaks lines and measures; sets the content size
    void refresh();  // re-renders only when text, size, colour, box or alignment changed
    std::string text_;
    std::string breakAs_;  // sanitized; see setLineBreaksOf
    float fontSize_ = 24.f;
    Color4B textColor_{255, 255, 255, 255};
    TextHAlign hAlign_ = TextHAlign::Left;
    TextVAlign vAlign_ = TextVAlign::Top;
    Size box_;
    bool dirty_ = true;
    RefPtr<Texture> rendered_;
    Size textSize_;  // the rendered text's own size, for alignment in the box
    std::string shown_;  // the text as drawn (made safe)
    std::shared_ptr<const TextLayout> layout_;  // shared through the text cache
    uint64_t fontGeneration_ = 0;  // the font the layout was made with
    std::unique_ptr<TextPicture> typed_;  // this label's own picture while its text is typed out
};

}  // namespace engine
