// A render target's picture in the browser: a framebuffer object of the page's WebGL context,
// drawn by the same WebGlRenderer code as the frame.
#include "../RenderTargetSurface.h"
#include "GlContext.h"
#include "WebGlRenderer.h"
#include "engine/core/View.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

// Owns a framebuffer and a renderer of its own, so its waiting quads never mix with those of the
// frame. The view's design size equals its frame size, which makes one design unit one pixel of
// the picture.
class WebTargetSurface : public RenderTexture::Surface {
public:
    bool open(int width, int height) {
        if (!gl::ready()) {
            log("render target: no WebGL for a %dx%d picture", width, height);
            return false;
        }
        // On failure renderer_ stays null, so the surface must not be used; make() drops it.
        if (!framebuffer_.make(width, height)) return false;
        renderer_ = std::make_unique<WebGlRenderer>();
        view_.setFrameSize({float(width), float(height)});
        view_.setDesignResolutionSize(float(width), float(height), ResolutionPolicy::ShowAll);
        return true;
    }

    Renderer& renderer() override { return *renderer_; }

    void begin() override {
        // Cleared to full transparency, so places nothing is drawn on stay see-through.
        renderer_->beginFrame(view_, framebuffer_.id(), framebuffer_.width(), framebuffer_.height(), Color4B{0, 0, 0, 0});
    }

    void end() override {
        // The quads must go out before the binding returns to the page's canvas, and nothing later
        // would send them for this picture.
        renderer_->flush();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    bool read(int width, int height, std::vector<uint8_t>& rgba) override {
        // Quads still waiting would otherwise be missing from the pixels read back.
        renderer_->flush();
        framebuffer_.bind();
        const bool ok = gl::readFramebuffer(width, height, rgba);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) log("render target: cannot read the picture");
        return ok;
    }

private:
    gl::Framebuffer framebuffer_;
    std::unique_ptr<WebGlRenderer> renderer_;
    View view_{"render target"};
};

}  // namespace

std::unique_ptr<RenderTexture::Surface> RenderTexture::Surface::make(int width, int height) {
    auto surface = std::make_unique<WebTargetSurface>();
    if (!surface->open(width, height)) return nullptr;
    return surface;
}

}  // namespace engine
