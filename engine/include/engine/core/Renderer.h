// What nodes draw with: textured and coloured quads placed by a world transform on the design
// canvas. The node tree only sees this interface; render implements it on SDL2 (window or
// off-screen software surface) and owns Texture, which passes through here by reference only.
#pragma once

#include <cstdint>

#include "engine/core/Geometry.h"

namespace engine {

class Texture;

class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws the texture's sub-rectangle `source` (pixels, top left origin) stretched over the box
    // (0,0)-(size) of a node whose content box maps to the canvas by `world`. `version` is the
    // texture's content version now (Texture::version(): new whenever its pixels change, unique
    // across the process's textures); the caller, which knows the texture, states it, so that
    // what only records and compares frames need not know textures.
    virtual void drawTexture(Texture& texture, uint64_t version, const Rect& source, const Affine& world, Size size,
                             Color4B tint) = 0;
    // The same for a texture the caller knows to be opaque throughout (every pixel's alpha 255),
    // which at full tint alpha hides whatever is below its box; drawn as any other by default.
    virtual void drawOpaqueTexture(Texture& texture, uint64_t version, const Rect& source, const Affine& world,
                                   Size size, Color4B tint) {
        drawTexture(texture, version, source, world, size, tint);
    }
    // A filled box (0,0)-(size) in node space.
    virtual void fillRect(const Affine& world, Size size, Color4B color) = 0;
    // A picture of `width` x `height` pixels is about to be drawn for the first time, and the
    // caller would only wait meanwhile (for the picture's decoding): a renderer may make room for
    // its copy now. Nothing by default.
    virtual void prepareTexture(int width, int height) {
        (void)width, (void)height;
    }
};

}  // namespace engine
