/*
 * Draws a push button from up to three pictures, or from a filled box when there is no normal
 * picture, with a title label on top. The normal picture sets the button's size until
 * setContentSize is called, and each change of size made here centres the title again. Press
 * changes arrive through onPressStateChanged, which may run a zoom action, while draw picks the
 * picture or colour from the enabled and highlighted state of the moment.
 */
#include "engine/ui/Button.h"

#include "engine/render/Label.h"
#include "engine/core/Renderer.h"

namespace engine {

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    Button* b = createWithInit<Button>();
    // The result is not checked: a button whose pictures fail to load is still returned, and draws
    // as a box.
    if (b) b->loadTextures(normal, pressed, disabled);
    return b;
}

bool Button::init() {
    if (!Widget::init()) return false;
    title_ = Label::create("", 24.f);
    if (!title_) return false;
    title_->setAnchorPoint({0.5f, 0.5f});
    title_->setAlignment(TextHAlign::Center, TextVAlign::Center);
    setTouchEnabled(true);
    return true;
}

// An empty name clears the slot and counts as success; a failed load leaves the earlier picture in
// place.
bool Button::loadInto(RefPtr<Texture>& slot, const std::string& file) {
    if (file.empty()) {
        slot.reset();
        return true;
    }
    Texture* t = TextureCache::getInstance()->addImage(file);
    if (!t) return false;
    slot = t;
    return true;
}

bool Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    bool ok = loadTextureNormal(normal);
    // The load stands before "&& ok" so that it runs even when an earlier one failed.
    ok = loadTexturePressed(pressed) && ok;
    ok = loadTextureDisabled(disabled) && ok;
    return ok;
}

bool Button::loadTextureNormal(const std::string& file) {
    bool ok = loadInto(normal_, file);
    adaptSize();
    return ok;
}

bool Button::loadTexturePressed(const std::string& file) { return loadInto(pressed_, file); }
bool Button::loadTextureDisabled(const std::string& file) { return loadInto(disabled_, file); }

void Button::adaptSize() {
    if (customSize_ || !normal_) return;
    // Calls the base class directly: the button's own setContentSize would set customSize_ and
    // stop later pictures from setting the size.
    Widget::setContentSize(normal_->getContentSize());
    placeTitle();
}

void Button::setContentSize(Size s) {
    // From here on the size is the caller's, and a new normal picture is stretched to it.
    customSize_ = true;
    Widget::setContentSize(s);
    placeTitle();
}

void Button::placeTitle() {
    Size s = getContentSize();
    if (title_) title_->setPosition(s.width * 0.5f, s.height * 0.5f);
}

void Button::setTitleText(const std::string& text) { title_->setString(text); }
const std::string& Button::getTitleText() const { return title_->getString(); }
void Button::setTitleFontSize(float points) { title_->setFontSize(points); }
float Button::getTitleFontSize() const { return title_->getFontSize(); }
void Button::setTitleColor(Color4B c) { title_->setTextColor(c); }
Color4B Button::getTitleColor() const { return title_->getTextColor(); }

void Button::setPressedActionEnabled(bool on) { zoomOnPress_ = on; }

void Button::onPressStateChanged(bool pressed) {
    if (pressed) {
        if (!zoomOnPress_) return;
        if (!zoomed_) {
            // The scale to come back to; a press during the way back keeps the original one.
            baseScaleX_ = getScaleX();
            baseScaleY_ = getScaleY();
            zoomed_ = true;
        }
        // The earlier zoom is stopped first, or two actions would set the scale at the same time.
        if (zoomAction_) stopAction(zoomAction_.get());
        zoomAction_ = ScaleTo::create(kZoomSeconds, baseScaleX_ * kZoomFactor, baseScaleY_ * kZoomFactor);
        runAction(zoomAction_.get());
        return;
    }
    // Nothing to undo when the press never zoomed, as with zoomOnPress_ off. The test is on
    // zoomed_, so turning the zoom off during a press still brings the scale back.
    if (!zoomed_) return;
    if (zoomAction_) stopAction(zoomAction_.get());
    zoomAction_.reset();
    if (!isRunning()) {
        // Actions do not advance off the running scene; a button taken away mid-press is put back now.
        setScale(baseScaleX_, baseScaleY_);
        zoomed_ = false;
        return;
    }
    // zoomed_ falls only once the way back is complete. Were it cleared at once, a new press
    // halfway would take the half-shrunk scale as the base, and the button would drift in size
    // with each quick press.
    zoomAction_ = Sequence::create(ScaleTo::create(kZoomSeconds, baseScaleX_, baseScaleY_),
                                   CallFunc::create([this] { zoomed_ = false; }));
    runAction(zoomAction_.get());
}

void Button::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
    Size size = getContentSize();
    if (opacity > 0 && size.width > 0.f && size.height > 0.f) {
        bool enabled = isEnabled();
        bool pressed = isHighlighted();
        if (normal_) {
            Texture* picture = normal_.get();
            Color4B tint = drawTint(opacity);
            if (!enabled) {
                // A disabled button shows its own picture if it has one, and never the pressed
                // one.
                if (disabled_) picture = disabled_.get();
                else if (isBright()) tint = {dim(tint.r), dim(tint.g), dim(tint.b), tint.a};  // no picture: greyed once
            } else if (pressed && pressed_) {
                picture = pressed_.get();
            }
            drawWholeTexture(renderer, *picture, world, size, tint);
        } else {
            Color4B box = !enabled ? disabledColor_ : pressed ? pressedColor_ : normalColor_;
            Color4B tint = drawTint(opacity);
            // Multiplies two 0..255 values as fractions, rounded to nearest: 255 leaves the other
            // value as it is, and 128 with 128 gives 16511 / 255 = 64.
            auto mul = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
            renderer.fillRect(world, size,
                              {mul(box.r, tint.r), mul(box.g, tint.g), mul(box.b, tint.b), mul(box.a, tint.a)});
        }
    }
    // The title is visited by hand after the background so that it lies on top. It stands outside
    // the size test, so a button of zero size still shows its text.
    if (title_ && !title_->getString().empty()) title_->visit(renderer, world, opacity, true);
}

}  // namespace engine
