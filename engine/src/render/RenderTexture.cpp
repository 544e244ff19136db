// The render target draws on a surface of the back end's with the same drawing code as the frame,
// so a picture of a scene matches the frame of that scene pixel for pixel.
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "RenderTargetSurface.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/Canvas.h"

namespace engine {

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture() = default;

RenderTexture* RenderTexture::create(int width, int height) { return createWithInit<RenderTexture>(width, height); }

bool RenderTexture::init(int width, int height) {
    if (width < 1 || height < 1) {
        log("render target: cannot make a %dx%d picture", width, height);
        return false;
    }
    std::unique_ptr<Surface> s = Surface::make(width, height);
    if (!s) return false;
    width_ = width;
    height_ = height;
    surface_ = std::move(s);
    return true;
}

void RenderTexture::begin() {
    if (drawing_) log("render target: begin() while drawing; starting over");
    surface_->begin();
    drawing_ = true;
}

void RenderTexture::visit(Node* node) {
    if (!node) return;
    if (!drawing_) {
        log("render target: visit() outside begin()/end(); nothing drawn");
        return;
    }
    // The transform and opacity the frame's walk would hand this node, built root first in the
    // same order so the numbers (and so the pixels) come out identical.
    std::vector<const Node*> ancestors;
    for (const Node* p = node->getParent(); p; p = p->getParent()) ancestors.push_back(p);
    Affine world;
    uint8_t opacity = 255;
    bool cascades = false;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        const Node* a = *it;
        world = world * a->nodeToParentTransform();
        opacity = cascades ? static_cast<uint8_t>((a->getOpacity() * opacity + 127) / 255) : a->getOpacity();
        cascades = a->isCascadeOpacityEnabled();
    }
    node->visit(surface_->renderer(), world, opacity, cascades);
}

void RenderTexture::end() {
    if (!drawing_) log("render target: end() without begin()");
    drawing_ = false;
    surface_->end();
}

std::vector<uint8_t> RenderTexture::readPixels() const {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
    if (!surface_->read(width_, height_, rgba)) return {};
    // Blending onto a transparent start leaves colour premultiplied by coverage; a PNG holds
    // straight colour, so divide it back out (opaque pixels are untouched).
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        if (a == 0) {
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
            continue;
        }
        for (int k = 0; k < 3; ++k) rgba[i + k] = uint8_t(std::min(255u, (rgba[i + k] * 255u + a / 2) / a));
    }
    return rgba;
}

bool RenderTexture::saveToFile(const std::string& fileName, SavedCallback callback) {
    if (drawing_) end();
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    std::vector<uint8_t> rgba = readPixels();
    bool ok = !rgba.empty() && writePng(fullPath, width_, height_, rgba);
    if (!ok) log("render target: could not save \"%s\"", fullPath.c_str());
    // The queued job holds a reference, so the target outlives the caller's frame until then.
    RefPtr<RenderTexture> self(this);
    Director::getInstance()->runOnMainThread([self, fullPath, ok, callback = std::move(callback)]() {
        if (callback) callback(self.get(), fullPath, ok);
    });
    return ok;
}

}  // namespace engine
