// What a back end gives a render target: a picture of its own to draw node trees into with the
// same drawing code as the frame. Private to engine/src/render.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/RenderTexture.h"

namespace engine {

class Renderer;

struct RenderTexture::Surface {
    virtual ~Surface() = default;
    // A `width` x `height` picture (both at least 1), one design point per pixel with the picture
    // as the whole design canvas; null, with a log line, when the back end cannot make one.
    static std::unique_ptr<Surface> make(int width, int height);
    // Valid while the surface lives.
    virtual Renderer& renderer() = 0;
    // Clears the whole picture to transparent black and draws into it from now on.
    virtual void begin() = 0;
    // Finishes the drawing begun: the picture holds all of it.
    virtual void end() = 0;
    // The picture as RGBA8, top row first, colour premultiplied by alpha as blending onto a
    // transparent start leaves it. False (with a log line) when it cannot be read.
    virtual bool read(int width, int height, std::vector<uint8_t>& rgba) = 0;
};

}  // namespace engine
