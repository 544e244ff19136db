/*
 * Shows one picture stretched over the widget's content size. While adapt_ is on, the size follows
 * the picture; a size set meanwhile is only remembered, and takes effect when
 * ignoreContentAdaptWithSize(false) is called.
 */
#include "engine/ui/ImageView.h"

#include "engine/platform/Log.h"
#include "engine/core/Renderer.h"

namespace engine {

ImageView* ImageView::create(const std::string& file) {
    ImageView* v = createWithInit<ImageView>();
    if (v && !file.empty()) v->loadTexture(file);
    return v;
}

bool ImageView::init() { return Widget::init(); }

bool ImageView::loadTexture(const std::string& file) {
    // An empty name takes the same path as a missing file: the old picture, name and size stay.
    Texture* t = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    if (!t) {
        log("image view \"%s\": picture \"%s\" not found, keeping \"%s\"", getName().c_str(), file.c_str(),
            file_.c_str());
        return false;
    }
    texture_ = t;
    file_ = file;
    if (adapt_) Widget::setContentSize(t->getContentSize());
    return true;
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    adapt_ = ignore;
    if (adapt_) {
        if (texture_) Widget::setContentSize(texture_->getContentSize());
        return;
    }
    if (!customSet_) customSize_ = getContentSize();  // keep the picture's size until told otherwise
    Widget::setContentSize(customSize_);
}

void ImageView::setContentSize(Size s) {
    // Kept even while adapting: after setContentSize of 100 x 50 the picture's size still holds,
    // and switching adapting off then gives 100 x 50.
    customSize_ = s;
    customSet_ = true;
    if (!adapt_) Widget::setContentSize(s);
}

void ImageView::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
    if (!texture_ || opacity == 0) return;
    drawWholeTexture(renderer, *texture_, world, getContentSize(), drawTint(opacity));
}

}  // namespace engine
