/*
 * Starts the page's single WebGL context on demand and keeps what its drawers share in one record.
 * ready() is the gate: its first call creates the context, program and white texture, and
 * textureFor, readFramebuffer and Framebuffer::make go through it before touching GL. textureFor
 * hangs the GL name on the Texture itself, with an owner and a version, so later calls can tell
 * whether to reuse, patch or upload again. The shared `alive` flag decides whether cleanup may
 * call GL.
 */
#include "GlContext.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"

namespace engine::gl {

namespace {

constexpr const char* kCanvas = "#velumine-canvas";
constexpr GLenum kUnpackPremultiplyAlpha = 0x9241;  // WebGL's UNPACK_PREMULTIPLY_ALPHA_WEBGL

struct Context {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = 0;
    bool tried = false;
    Program program;
    GLuint white = 0;
    GLint maxTextureSize = 0;
    // Shared with every texture copy; the context lives as long as the page, so copies are always
    // deleted through it, but a texture released after a failed start must not call GL.
    std::shared_ptr<bool> alive = std::make_shared<bool>(false);
};

Context& context() {
    // Never deleted, so a Framebuffer destroyed during static teardown can still read `alive`.
    static Context* c = new Context();  // the page's, for the page's lifetime
    return *c;
}

// Returns the shader even when it fails to compile; the failure then surfaces at the link, which
// start() checks.
GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char why[512] = {0};
        glGetShaderInfoLog(shader, sizeof why - 1, nullptr, why);
        log("canvas: a shader does not compile: %s", why);
    }
    return shader;
}

// Maps target pixels to clip space, flipping y: on an 800 x 600 target, (200, 150) becomes (-0.5,
// 0.5).
constexpr const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 uv;
attribute vec4 colour;
uniform vec2 target;
varying vec2 vUv;
varying vec4 vColour;
void main() {
    vUv = uv;
    vColour = colour;
    gl_Position = vec4(position.x / target.x * 2.0 - 1.0, 1.0 - position.y / target.y * 2.0, 0.0, 1.0);
}
)";

// Picture and vertex colour are both premultiplied, so one multiplication of all four channels
// tints and fades at once.
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D picture;
varying vec2 vUv;
varying vec4 vColour;
void main() { gl_FragColor = texture2D(picture, vUv) * vColour; }
)";

bool start(Context& c) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = EM_FALSE;  // the page shows the canvas opaque, as a window is
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_FALSE;
    // The last frame stays readable after the browser showed it (screenshots between frames).
    attrs.preserveDrawingBuffer = EM_TRUE;
    attrs.majorVersion = 1;
    // Plain WebGL 1 is all the renderer uses; enabling every extension the browser has costs a
    // software renderer a fifth of a second at the start.
    attrs.enableExtensionsByDefault = EM_FALSE;
    c.handle = emscripten_webgl_create_context(kCanvas, &attrs);
    if (c.handle <= 0) {
        log("canvas: this browser offers no WebGL (%d); the game cannot be drawn", int(c.handle));
        c.handle = 0;
        return false;
    }
    // GL calls act on the current context, so this comes before the first of them.
    emscripten_webgl_make_context_current(c.handle);

    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    c.program.id = glCreateProgram();
    glAttachShader(c.program.id, vs);
    glAttachShader(c.program.id, fs);
    // Locations take effect at the link, so they are bound before it; drawers can then use 0, 1
    // and 2 without asking.
    glBindAttribLocation(c.program.id, 0, "position");
    glBindAttribLocation(c.program.id, 1, "uv");
    glBindAttribLocation(c.program.id, 2, "colour");
    glLinkProgram(c.program.id);
    // GL defers the deletion while the shaders are attached, so the program stays usable.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(c.program.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        log("canvas: the drawing program does not link");
        return false;
    }
    glUseProgram(c.program.id);
    c.program.target = glGetUniformLocation(c.program.id, "target");
    // glUniform1i writes to the program in use, hence after glUseProgram.
    glUniform1i(glGetUniformLocation(c.program.id, "picture"), 0);

    glGenTextures(1, &c.white);
    glBindTexture(GL_TEXTURE_2D, c.white);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter wants mipmaps; with only level 0 uploaded the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &c.maxTextureSize);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Pictures are kept premultiplied on the GPU: filtering a scaled picture then never mixes the
    // colour of transparent pixels (black) into its edges.
    glPixelStorei(kUnpackPremultiplyAlpha, GL_TRUE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    *c.alive = true;
    return true;
}

}  // namespace

bool ready() {
    Context& c = context();
    if (!c.tried) {
        // Marked before the attempt, so a failed start is tried and logged once and later calls
        // just return false.
        c.tried = true;
        if (!start(c)) c.handle = 0;
    }
    return c.handle != 0 && *c.alive;
}

// Does not start the context: the values are usable only after ready() has returned true.
const Program& quadProgram() { return context().program; }

GLuint whiteTexture() { return context().white; }

GLuint textureFor(Texture& texture) {
    if (!ready()) return 0;
    Context& c = context();
    const int w = texture.getWidth(), h = texture.getHeight();
    if (w <= 0 || h <= 0) return 0;
    auto* held = static_cast<GLuint*>(texture.rendererHandle.get());
    // The flag's address serves as this context's identity; `held` is dereferenced only once it
    // matches.
    const bool mine = held && texture.rendererOwner == c.alive.get();
    if (mine && texture.rendererVersion == texture.version()) return *held;
    if (w > c.maxTextureSize || h > c.maxTextureSize) {
        if (texture.rendererVersion != texture.version()) {
            log("canvas: a %dx%d picture is larger than this GPU takes (%d); not drawn", w, h, c.maxTextureSize);
            texture.rendererVersion = texture.version();  // said once per picture
        }
        return 0;
    }
    // A picture changed in part (a text typed out) sends only that part again.
    PixelRect changed;
    // True with an empty rectangle sends nothing and just records the version; false falls through
    // to a full upload.
    if (mine && texture.changedSince(texture.rendererVersion, changed)) {
        if (!changed.empty()) {
            // First byte of the part: in a picture 100 wide, a part at (10, 2) starts at (2 * 100
            // + 10) * 4 = 840.
            const uint8_t* from = texture.pixels().data() + (static_cast<std::size_t>(changed.y) * w + changed.x) * 4;
            // WebGL 1 reads rows packed: a part narrower than the picture is copied out first.
            std::vector<uint8_t> rows;
            // A full-width part already has its rows back to back in the picture, so it is sent
            // without copying.
            if (changed.width != w) {
                const std::size_t row = static_cast<std::size_t>(changed.width) * 4;
                rows.resize(row * changed.height);
                for (int y = 0; y < changed.height; ++y)
                    std::memcpy(rows.data() + row * y, from + static_cast<std::size_t>(y) * w * 4, row);
                from = rows.data();
            }
            glBindTexture(GL_TEXTURE_2D, *held);
            glTexSubImage2D(GL_TEXTURE_2D, 0, changed.x, changed.y, changed.width, changed.height, GL_RGBA,
                            GL_UNSIGNED_BYTE, from);
        }
        texture.rendererVersion = texture.version();
        return *held;
    }
    GLuint id = 0;
    if (mine) {
        // The name is kept; glTexImage2D below replaces its storage, which also covers a changed
        // size.
        id = *held;
    } else {
        glGenTextures(1, &id);
        std::shared_ptr<bool> alive = c.alive;
        // The deleter holds its own reference to the flag, so it can run whenever the last holder
        // lets go. The heap cell with the name is freed either way, the GL texture only if the
        // context started.
        texture.rendererHandle = std::shared_ptr<void>(new GLuint(id), [alive](void* p) {
            auto* name = static_cast<GLuint*>(p);
            if (*alive) glDeleteTextures(1, name);
            delete name;
        });
        texture.rendererOwner = c.alive.get();
    }
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // WebGL 1 takes pictures of any size only without repeat and mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture.pixels().data());
    texture.rendererVersion = texture.version();
    // Must follow glTexImage2D, which has copied the pixels by the time it returns.
    texture.releaseDecodedPixels();  // a picture from a file need not be kept twice
    return id;
}

bool readFramebuffer(int width, int height, std::vector<uint8_t>& rgba) {
    if (!ready() || width <= 0 || height <= 0) return false;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgba.resize(row * height);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL reads the bottom row first.
    std::vector<uint8_t> swap(row);
    // Swaps rows from both ends inward: with height 5, row 0 with 4 and 1 with 3, while the middle
    // row stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + row * y;
        uint8_t* b = rgba.data() + row * (height - 1 - y);
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return true;
}

Framebuffer::~Framebuffer() { release(); }

void Framebuffer::release() {
    // Without a started context make() never created any names, so there is nothing to delete.
    if (!*context().alive) return;
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (picture_) glDeleteTextures(1, &picture_);
    // Zeroed names and sizes let a second release() do nothing and force the next make() to build
    // anew.
    framebuffer_ = picture_ = 0;
    width_ = height_ = 0;
}

bool Framebuffer::make(int width, int height) {
    if (!ready()) return false;
    // A target of the same size is kept with its contents, and no GL binding changes.
    if (framebuffer_ && width == width_ && height == height_) return true;
    if (width > context().maxTextureSize || height > context().maxTextureSize) {
        log("canvas: a %dx%d drawing target is larger than this GPU takes (%d)", width, height,
            context().maxTextureSize);
        return false;
    }
    // Comes after the size check, so a refused size leaves the existing target as it was.
    release();
    glGenTextures(1, &picture_);
    glBindTexture(GL_TEXTURE_2D, picture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null data only allocates the storage; WebGL hands it out zeroed, so the picture starts
    // transparent.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Leaves the canvas framebuffer bound, whatever was bound before; bind() is needed before
    // drawing into the target.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("canvas: a %dx%d drawing target cannot be made (0x%x)", width, height, unsigned(status));
        release();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

// Before a successful make() the name is 0, which selects the canvas itself. The viewport and the
// `target` uniform are left to the caller.
void Framebuffer::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }

}  // namespace engine::gl
