// The render target draws on its own software surface with the same SDL drawing code as the frame,
// so a picture of a scene matches the frame of that scene pixel for pixel.
#include "engine/render/RenderTexture.h"

#include <SDL.h>

#include <algorithm>

#include "SdlRenderer.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/View.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/Canvas.h"

namespace engine {

struct RenderTexture::Surface {
    SDL_Surface* pixels = nullptr;
    SDL_Renderer* sdl = nullptr;
    SdlRenderer renderer;
    View view{"render target"};

    ~Surface() {
        // Detach first: texture copies made for this renderer are then left to SDL, which frees
        // them with the renderer, and the frame's renderer re-uploads its own on next use.
        renderer.attach(nullptr);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (pixels) SDL_FreeSurface(pixels);
    }
};

RenderTexture::RenderTexture() = default;

RenderTexture::~RenderTexture() = default;

RenderTexture* RenderTexture::create(int width, int height) { return createWithInit<RenderTexture>(width, height); }

bool RenderTexture::init(int width, int height) {
    if (width < 1 || height < 1) {
        log("render target: cannot make a %dx%d picture", width, height);
        return false;
    }
    auto s = std::make_unique<Surface>();
    s->pixels = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s->pixels) s->sdl = SDL_CreateSoftwareRenderer(s->pixels);
    if (!s->sdl) {
        log("render target: no %dx%d software surface: %s", width, height, SDL_GetError());
        return false;
    }
    s->renderer.attach(s->sdl);
    // One design point per pixel, the picture being the whole canvas.
    s->view.setFrameSize({float(width), float(height)});
    s->view.setDesignResolutionSize(float(width), float(height), ResolutionPolicy::ShowAll);
    width_ = width;
    height_ = height;
    surface_ = std::move(s);
    return true;
}

void RenderTexture::begin() {
    if (drawing_) log("render target: begin() while drawing; starting over");
    surface_->renderer.beginFrame(surface_->view);
    // The frame clears to opaque black; a picture starts transparent. Clearing ignores the clip.
    SDL_Renderer* sdl = surface_->sdl;
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
    SDL_RenderClear(sdl);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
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
    node->visit(surface_->renderer, world, opacity, cascades);
}

void RenderTexture::end() {
    if (!drawing_) log("render target: end() without begin()");
    drawing_ = false;
    SDL_RenderFlush(surface_->sdl);
}

std::vector<uint8_t> RenderTexture::readPixels() const {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
    SDL_Renderer* sdl = surface_->sdl;
    SDL_Rect clip;
    const SDL_bool clipped = SDL_RenderIsClipEnabled(sdl);
    SDL_RenderGetClipRect(sdl, &clip);
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_Rect all{0, 0, width_, height_};
    const int rc = SDL_RenderReadPixels(sdl, &all, SDL_PIXELFORMAT_RGBA32, rgba.data(), width_ * 4);
    if (clipped) SDL_RenderSetClipRect(sdl, &clip);
    if (rc != 0) {
        log("render target: cannot read the picture: %s", SDL_GetError());
        return {};
    }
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
