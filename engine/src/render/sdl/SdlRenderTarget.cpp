// A render target's picture on the desktop: a software surface drawn by SDL's software renderer
// through the same SdlRenderer as the frame.
#include <SDL.h>

#include "../RenderTargetSurface.h"
#include "SdlRenderer.h"
#include "engine/core/View.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

class SdlTargetSurface : public RenderTexture::Surface {
public:
    ~SdlTargetSurface() override {
        // Detach first: texture copies made for this renderer are then left to SDL, which frees
        // them with the renderer, and the frame's renderer re-uploads its own on next use.
        renderer_.attach(nullptr);
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (pixels_) SDL_FreeSurface(pixels_);
    }

    bool open(int width, int height) {
        pixels_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (pixels_) sdl_ = SDL_CreateSoftwareRenderer(pixels_);
        if (!sdl_) {
            log("render target: no %dx%d software surface: %s", width, height, SDL_GetError());
            return false;
        }
        renderer_.attach(sdl_);
        view_.setFrameSize({float(width), float(height)});
        view_.setDesignResolutionSize(float(width), float(height), ResolutionPolicy::ShowAll);
        return true;
    }

    Renderer& renderer() override { return renderer_; }

    void begin() override {
        renderer_.beginFrame(view_);
        // The frame clears to opaque black; a picture starts transparent. Clearing ignores the clip.
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
        SDL_RenderClear(sdl_);
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    }

    void end() override { SDL_RenderFlush(sdl_); }

    bool read(int width, int height, std::vector<uint8_t>& rgba) override {
        rgba.resize(static_cast<std::size_t>(width) * height * 4);
        SDL_Rect clip;
        const SDL_bool clipped = SDL_RenderIsClipEnabled(sdl_);
        SDL_RenderGetClipRect(sdl_, &clip);
        SDL_RenderSetClipRect(sdl_, nullptr);
        SDL_Rect all{0, 0, width, height};
        const int rc = SDL_RenderReadPixels(sdl_, &all, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4);
        if (clipped) SDL_RenderSetClipRect(sdl_, &clip);
        if (rc != 0) {
            log("render target: cannot read the picture: %s", SDL_GetError());
            return false;
        }
        return true;
    }

private:
    SDL_Surface* pixels_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SdlRenderer renderer_;
    View view_{"render target"};
};

}  // namespace

std::unique_ptr<RenderTexture::Surface> RenderTexture::Surface::make(int width, int height) {
    auto surface = std::make_unique<SdlTargetSurface>();
    if (!surface->open(width, height)) return nullptr;
    return surface;
}

}  // namespace engine
