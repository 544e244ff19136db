// The browser's Canvas: the page's canvas element drawn through WebGL. A window is the element
// itself; a headless canvas draws into a framebuffer object of the same context.
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "GlContext.h"
#include "WebGlRenderer.h"
#include "engine/core/View.h"
#include "engine/platform/Log.h"
#include "engine/render/Canvas.h"

namespace engine {

namespace {

constexpr const char* kCanvas = "#velumine-canvas";

int toPixels(float v) { return std::max(1, int(std::lround(v))); }

class WebCanvas : public Canvas {
public:
    // On the page's element; its drawing buffer keeps the size the page gave it (the host sizes
    // it for the device pixel ratio) unless `pixels` is asked for through resize().
    bool openElement() {
        if (!gl::ready()) return false;
        renderer_ = std::make_unique<WebGlRenderer>();
        return true;
    }

    bool openFramebuffer(Size pixels) {
        if (!gl::ready()) return false;
        framebuffer_ = std::make_unique<gl::Framebuffer>();
        if (!framebuffer_->make(toPixels(pixels.width), toPixels(pixels.height))) return false;
        renderer_ = std::make_unique<WebGlRenderer>();
        return true;
    }

    Renderer& renderer() override { return *renderer_; }

    void beginFrame(const View& view) override {
        bindTarget();
        const Size px = pixelSize();
        renderer_->beginFrame(view, framebuffer_ ? framebuffer_->id() : 0, int(px.width), int(px.height),
                               Color4B{0, 0, 0, 255});
    }

    // The browser shows the element's buffer when the animation frame returns.
    void endFrame() override { renderer_->flush(); }

    Size pixelSize() const override {
        if (framebuffer_) return {float(framebuffer_->width()), float(framebuffer_->height())};
        int w = 1, h = 1;
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
        return {float(std::max(1, w)), float(std::max(1, h))};
    }

    void resize(Size pixels) override {
        const int w = toPixels(pixels.width), h = toPixels(pixels.height);
        if (framebuffer_) {
            if (!framebuffer_->make(w, h)) log("canvas: cannot resize to %dx%d", w, h);
            return;
        }
        emscripten_set_canvas_element_size(kCanvas, w, h);
    }

    std::vector<uint8_t> readPixels(int& width, int& height) override {
        width = height = 0;
        std::vector<uint8_t> out;
        renderer_->flush();
        bindTarget();
        const Size px = pixelSize();
        if (!gl::readFramebuffer(int(px.width), int(px.height), out)) {
            log("canvas: cannot read the frame");
            return {};
        }
        width = int(px.width);
        height = int(px.height);
        return out;
    }

    // The element's selector (a const char*) stands in for the desktop's window; a headless
    // canvas has none.
    void* nativeWindow() const override { return framebuffer_ ? nullptr : const_cast<char*>(kCanvas); }

private:
    void bindTarget() {
        if (framebuffer_) framebuffer_->bind();
        else glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    std::unique_ptr<gl::Framebuffer> framebuffer_;  // headless only
    std::unique_ptr<WebGlRenderer> renderer_;
};

}  // namespace

std::unique_ptr<Canvas> Canvas::createWindow(const std::string&, Size) {
    auto canvas = std::make_unique<WebCanvas>();
    if (!canvas->openElement()) return nullptr;
    return canvas;
}

std::unique_ptr<Canvas> Canvas::createHeadless(Size pixels) {
    auto canvas = std::make_unique<WebCanvas>();
    if (!canvas->openFramebuffer(pixels)) return nullptr;
    return canvas;
}

}  // namespace engine
