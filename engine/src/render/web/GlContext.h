// The page's one WebGL context (on the canvas element "#velumine-canvas") and what every drawer on
// it shares: the quad program, the white picture fills are drawn with, and the GL copies of
// textures. One context for the frame and every render target, so a picture is uploaded once
// whoever draws it. Main thread. Private to engine/src/render/web.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Texture;

namespace gl {

// Makes the context (once) and makes it current; false, with a log line the first time, when the
// browser offers no WebGL.
bool ready();

// The quad program: attributes 0 position (target pixels, origin top left), 1 texture
// coordinates, 2 colour (normalised bytes, premultiplied, multiplied with the picture); uniform `target` is the
// target's size in pixels, sampler unit 0.
struct Program {
    GLuint id = 0;
    GLint target = -1;
};
const Program& quadProgram();

// A 1 x 1 white picture: fills are drawn as quads of it tinted their colour.
GLuint whiteTexture();

// The GL copy of `texture` (colour premultiplied by alpha), uploaded or refreshed when its pixels
// changed; 0 when it is empty or
// cannot be uploaded (larger than the GPU takes: logged once).
GLuint textureFor(Texture& texture);

// Reads `width` x `height` RGBA8 pixels of the bound framebuffer, top row first.
bool readFramebuffer(int width, int height, std::vector<uint8_t>& rgba);

// A framebuffer object with an RGBA8 picture attached: render targets and headless canvases.
class Framebuffer {
public:
    Framebuffer() = default;
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;
    // (Re)makes it at `width` x `height`; false, with a log line, when the GPU refuses.
    bool make(int width, int height);
    void bind() const;
    GLuint id() const { return framebuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();
    GLuint framebuffer_ = 0, picture_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace gl
}  // namespace engine
