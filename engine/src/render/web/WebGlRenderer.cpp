/*
 * Gathers quads as vertices on the CPU and sends them to WebGL in batches. beginFrame fixes the
 * target, the pixel grid and the scissor box; drawTexture and fillRect then go through quad, which
 * appends four vertices and calls flush first when the picture or the blend changes or the batch
 * is full. flush sets the GL state it draws with anew for each batch, since several renderers
 * share one context. The last batch goes out only when the caller asks for flush, so drawing has
 * to end with one.
 */
#include "WebGlRenderer.h"

#include <algorithm>
#include <cstddef>

#include "GlContext.h"
#include "engine/core/View.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Quads per draw call at most (the index buffer is made for this many).
constexpr std::size_t kBatchQuads = 2048;

// Adding 127 before the division rounds to the nearest value: c = 200 at a = 128 gives 25727 / 255
// = 100. At a = 255 the colour comes back unchanged, at a = 0 it becomes 0.
uint8_t premultiplied(uint8_t c, uint8_t a) { return uint8_t((unsigned(c) * a + 127) / 255); }

}  // namespace

// When GL is not ready, buffer_ stays 0, and the other methods test that to do nothing.
WebGlRenderer::WebGlRenderer() {
    if (!gl::ready()) return;
    glGenBuffers(1, &buffer_);
    glGenBuffers(1, &indices_);
    std::vector<uint16_t> index(kBatchQuads * 6);
    // Two triangles per quad share the corners base and base + 2: quad 1 gets 4, 5, 6 and 4, 6, 7.
    // The highest index is 2047 * 4 + 3 = 8191, which fits 16 bits; a larger kBatchQuads must stay
    // within 16384 quads.
    for (std::size_t q = 0; q < kBatchQuads; ++q) {
        const uint16_t base = uint16_t(q * 4);
        const uint16_t six[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                 uint16_t(base + 3)};
        std::copy(six, six + 6, index.begin() + q * 6);
    }
    // Uploaded once: every batch starts at index 0, so flush only varies how many indices it
    // draws.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index.size() * sizeof(uint16_t)), index.data(), GL_STATIC_DRAW);
    vertices_.reserve(kBatchQuads * 4);
}

WebGlRenderer::~WebGlRenderer() {
    if (!gl::ready()) return;
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (indices_) glDeleteBuffers(1, &indices_);
}

void WebGlRenderer::beginFrame(const View& view, GLuint framebuffer, int width, int height, Color4B clear) {
    if (!buffer_) return;
    // Quads nobody flushed are dropped here, not carried into the new target.
    vertices_.clear();
    framebuffer_ = framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    grid_ = PixelGrid::of(view);

    glViewport(0, 0, width_, height_);
    // glClear obeys the scissor box, and flush leaves the test enabled; with it on, the bars
    // outside the viewport would keep their old pixels.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clear.r / 255.f, clear.g / 255.f, clear.b / 255.f, clear.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);

    const int x0 = grid_.clipX0, y0 = grid_.clipY0, x1 = grid_.clipX1, y1 = grid_.clipY1;
    // An empty box makes drawTexture and fillRect return before they queue anything.
    clipEmpty_ = x1 <= x0 || y1 <= y0;
    // GL counts rows from the bottom.
    clip_[0] = x0;
    // With a height of 720 and y1 = 700, the box starts 20 rows above the bottom.
    clip_[1] = height_ - y1;
    // glScissor refuses a negative width or height, so an inverted box becomes an empty one.
    clip_[2] = std::max(0, x1 - x0);
    clip_[3] = std::max(0, y1 - y0);
}

void WebGlRenderer::flush() {
    // With nothing waiting, no GL state is touched, the framebuffer binding included; a caller
    // that needs the target bound must bind it itself.
    if (vertices_.empty() || !buffer_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip_[0], clip_[1], clip_[2], clip_[3]);
    // Premultiplied pictures and colours: the same result as the desktop's straight-alpha blend
    // (a render target starting transparent ends up premultiplied, as there), without dark
    // fringes where a scaled picture is filtered at its edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    const gl::Program& program = gl::quadProgram();
    glUseProgram(program.id);
    glUniform2f(program.target, float(width_), float(height_));
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    // GL_TRUE scales the bytes 0..255 to 0..1 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
    glBindTexture(GL_TEXTURE_2D, batchPicture_);
    if (batchBlend_) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    // Four vertices stand for six indices: 3 quads are 12 vertices and 18 indices. The null
    // pointer means offset 0 in the bound index buffer.
    glDrawElements(GL_TRIANGLES, GLsizei(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    vertices_.clear();
}

void WebGlRenderer::quad(GLuint picture, bool blend, const Affine& world, Size size, float u0, float v0, float u1,
                         float v1, Color4B colour) {
    // This must come before the two assignments below, because flush draws the waiting quads with
    // the old batchPicture_ and batchBlend_. Flushing at each change also keeps the quads in the
    // order they were asked for.
    if (!vertices_.empty() && (picture != batchPicture_ || blend != batchBlend_ || vertices_.size() >= kBatchQuads * 4))
        flush();
    batchPicture_ = picture;
    batchBlend_ = blend;
    // Counter-clockwise from the node's bottom left; v0 is the picture's top row.
    const Vec2 local[4] = {{0.f, 0.f}, {size.width, 0.f}, {size.width, size.height}, {0.f, size.height}};
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v1, v1, v0, v0};
    for (int i = 0; i < 4; ++i) {
        Vertex v{};
        // The corners are transformed here and not in the shader, so quads of nodes with different
        // transforms can share a batch.
        toPixel(world.apply(local[i]), v.x, v.y);
        v.u = us[i];
        v.v = vs[i];
        v.r = premultiplied(colour.r, colour.a);
        v.g = premultiplied(colour.g, colour.a);
        v.b = premultiplied(colour.b, colour.a);
        v.a = colour.a;
        vertices_.push_back(v);
    }
}

void WebGlRenderer::drawTexture(Texture& texture, uint64_t, const Rect& source, const Affine& world, Size size,
                                Color4B tint) {
    if (!buffer_ || clipEmpty_ || tint.a == 0 || source.size.width <= 0.f || source.size.height <= 0.f) return;
    // Only a side of exactly zero is turned away; a negative size goes on to quad.
    if (!(size.width != 0.f && size.height != 0.f)) return;
    const GLuint picture = gl::textureFor(texture);
    if (!picture) return;
    const float tw = float(texture.getWidth()), th = float(texture.getHeight());
    // An opaque picture at full opacity replaces what is below: no blending needed.
    const bool blend = !(texture.isOpaque() && tint.a == 255);
    // Texels become fractions of the picture: in a picture 256 wide, a source at x = 64 with width
    // 32 runs from 0.25 to 0.375.
    quad(picture, blend, world, size, source.origin.x / tw, source.origin.y / th,
         (source.origin.x + source.size.width) / tw, (source.origin.y + source.size.height) / th, tint);
}

// A fill is a quad with the white texture as its picture, so consecutive fills share a batch as
// long as they agree on blending.
void WebGlRenderer::fillRect(const Affine& world, Size size, Color4B color) {
    if (!buffer_ || clipEmpty_ || color.a == 0) return;
    quad(gl::whiteTexture(), color.a != 255, world, size, 0.f, 0.f, 1.f, 1.f, color);
}

}  // namespace engine
