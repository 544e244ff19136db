// The engine's Renderer on an SDL_Renderer: quads placed by a node's world transform on the design
// canvas, mapped through the view's show-all viewport to pixels. Private to engine/src/render.
#pragma once

#include <SDL.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "../PixelGrid.h"
#include "engine/core/Renderer.h"

namespace engine {

class Texture;
class View;

class SdlRenderer : public Renderer {
public:
    // Draws with `sdl` (not owned; see attach()).
    explicit SdlRenderer(SDL_Renderer* sdl = nullptr);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears the whole target to black and clips drawing to the view's viewport.
    void beginFrame(const View& view);

    // Keeps its own copy of each picture, refreshed when Texture::version() moves on.
    void drawTexture(Texture& texture, uint64_t version, const Rect& source, const Affine& world, Size size,
                     Color4B tint) override;
    void fillRect(const Affine& world, Size size, Color4B color) override;

    SDL_Renderer* sdl() const { return sdl_; }
    // Draws with another SDL renderer from now on (null: draws nothing). Call before the old one is
    // destroyed: texture copies it made are then left to SDL, which frees them with it.
    void attach(SDL_Renderer* sdl);

    // The SDL copy of `texture` for this renderer, uploaded or refreshed as needed; null when the
    // texture is empty or cannot be uploaded.
    SDL_Texture* textureFor(Texture& texture);

    // Makes an SDL texture of that size now, for the next picture of the size to take: a
    // full-screen one is megabytes of fresh memory, a millisecond of page faults.
    void prepareTexture(int width, int height) override;
    std::size_t preparedTextures() const { return spares_.size(); }

private:
    SDL_FPoint toPixel(Vec2 p) const {
        const Vec2 q = grid_.toPixel(p);
        return {q.x, q.y};
    }
    void corners(const Affine& world, Size size, SDL_Vertex v[4]) const;
    // The pixel box of an axis-aligned node box and the mirroring its scales ask for; false when
    // it covers no pixel.
    bool pixelBox(const Affine& world, Size size, SDL_FRect& box, int& flip) const;
    // A destination many times the size of the screen (a damaged scale or size) is cut to what
    // shows, with `src` cut to match: SDL's software renderer makes scratch surfaces the size of
    // the destination. False when nothing of it shows.
    bool cutToScreen(const Rect& source, int flip, SDL_FRect& dst, SDL_Rect& src) const;
    SDL_Texture* makeTexture(int width, int height);
    void dropSpares(bool all);

    SDL_Renderer* sdl_;
    // Shared with every texture copy this renderer made; false once the renderer is gone.
    std::shared_ptr<bool> alive_;
    PixelGrid grid_;  // this frame's, set by beginFrame
    SDL_ScaleMode scaleMode_ = SDL_ScaleModeLinear;
    bool software_ = false;  // SDL's software renderer: a texture's pixels are plain memory
    bool clipEmpty_ = false;  // a viewport that rounds to no pixel draws nothing
    // Textures made by prepareTexture, not yet taken; one no frame took by the frame after next
    // is let go.
    struct Spare {
        SDL_Texture* texture;
        int width, height;
        uint64_t frame;  // frames_ when it was made
    };
    std::vector<Spare> spares_;
    uint64_t frames_ = 0;
};

}  // namespace engine
