// The engine's Renderer on WebGL: quads placed by a node's world transform on the design canvas,
// mapped through the view's show-all viewport to pixels of the bound framebuffer. Quads that
// share a picture and a blend go to the GPU together. Private to engine/src/render/web.
#pragma once

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Geometry.h"
#include "../PixelGrid.h"
#include "engine/core/Renderer.h"

namespace engine {

class View;

class WebGlRenderer : public Renderer {
public:
    WebGlRenderer();
    ~WebGlRenderer() override;
    WebGlRenderer(const WebGlRenderer&) = delete;
    WebGlRenderer& operator=(const WebGlRenderer&) = delete;

    // Starts drawing into `framebuffer` (0: the page's canvas) of `width` x `height` pixels:
    // clears all of it (bars included) to `clear` and clips drawing to the view's viewport.
    void beginFrame(const View& view, GLuint framebuffer, int width, int height, Color4B clear);
    // Sends the quads still waiting to the GPU, into this renderer's framebuffer whatever another
    // drawer bound since.
    void flush();

    void drawTexture(Texture& texture, uint64_t version, const Rect& source, const Affine& world, Size size,
                     Color4B tint) override;
    void fillRect(const Affine& world, Size size, Color4B color) override;

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    void toPixel(Vec2 p, float& x, float& y) const {
        const Vec2 q = grid_.toPixel(p);
        x = q.x;
        y = q.y;
    }
    void quad(GLuint picture, bool blend, const Affine& world, Size size, float u0, float v0, float u1, float v1,
              Color4B colour);

    std::vector<Vertex> vertices_;
    GLuint batchPicture_ = 0;
    bool batchBlend_ = true;
    GLuint buffer_ = 0, indices_ = 0;
    GLuint framebuffer_ = 0;
    int width_ = 1, height_ = 1;
    int clip_[4] = {0, 0, 0, 0};  // GL scissor box: x, y from the bottom, width, height
    PixelGrid grid_;  // this frame's, set by begin
    bool clipEmpty_ = false;
};

}  // namespace engine
