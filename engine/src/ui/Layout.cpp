/*
 * Draws a box as an optional colour fill with an optional picture over it; the setters keep the
 * state that draw() reads, and nothing is drawn when the opacity or either side of the content
 * size is zero.
 */
#include "engine/ui/Layout.h"

#include "engine/core/Renderer.h"

namespace engine {

Layout* Layout::create() { return createWithInit<Layout>(); }

bool Layout::init() { return Widget::init(); }

void Layout::setBackgroundColor(Color3B c, uint8_t opacity) {
    hasBackgroundColor_ = true;
    backgroundColor_ = c;
    backgroundOpacity_ = opacity;
}

bool Layout::setBackgroundImage(const std::string& file) {
    if (file.empty()) {
        backgroundImage_.reset();
        return true;
    }
    Texture* t = TextureCache::getInstance()->addImage(file);
    // A failed load returns before the assignment, so the earlier picture stays.
    if (!t) return false;
    backgroundImage_ = t;
    return true;
}

void Layout::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
    Size size = getContentSize();
    if (opacity == 0 || size.width <= 0.f || size.height <= 0.f) return;
    Color4B tint = drawTint(opacity);
    if (hasBackgroundColor_ && backgroundOpacity_ > 0) {
        // Multiplies two 0-255 fractions, rounding to nearest: 200 and 200 give 40127 / 255 = 157,
        // and 255 leaves the other value unchanged.
        auto mul = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
        renderer.fillRect(world, size,
                          {mul(backgroundColor_.r, tint.r), mul(backgroundColor_.g, tint.g),
                           mul(backgroundColor_.b, tint.b), mul(backgroundOpacity_, opacity)});
    }
    if (backgroundImage_) drawWholeTexture(renderer, *backgroundImage_, world, size, tint);
}

}  // namespace engine
