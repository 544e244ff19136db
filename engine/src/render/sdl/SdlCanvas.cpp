// The SDL back end of Canvas and Renderer. A window and a headless surface share every drawing
// step; they differ only in where the target lives and how a frame is shown.
#include <SDL.h>
#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "BackgroundFill.h"
#include "SdlRenderer.h"
#include "SdlTtf.h"
#include "engine/platform/Log.h"
#include "engine/render/Canvas.h"
#include "engine/render/Texture.h"
#include "engine/core/View.h"

namespace engine {

// --- SdlRenderer ---

SdlRenderer::SdlRenderer(SDL_Renderer* sdl) { attach(sdl); }

SdlRenderer::~SdlRenderer() { attach(nullptr); }

void SdlRenderer::attach(SDL_Renderer* sdl) {
    dropSpares(true);  // made with the renderer going
    if (alive_) *alive_ = false;
    sdl_ = sdl;
    alive_ = std::make_shared<bool>(sdl != nullptr);
    if (!sdl_) return;
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    // SDL's software renderer scales plain copies by nearest pixel whatever the texture says, but
    // filters mirrored ones; nearest for all keeps a mirrored sprite like its unmirrored self.
    // GPU renderers filter everything, which suits a window scaled to the screen.
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    scaleMode_ = software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

void SdlRenderer::beginFrame(const View& view) {
    if (!sdl_) return;
    ++frames_;
    dropSpares(false);
    grid_ = PixelGrid::of(view);

    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);

    const int x0 = grid_.clipX0, y0 = grid_.clipY0, x1 = grid_.clipX1, y1 = grid_.clipY1;
    SDL_Rect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    clipEmpty_ = clip.w == 0 || clip.h == 0;
    SDL_RenderSetClipRect(sdl_, &clip);
}

void SdlRenderer::corners(const Affine& world, Size size, SDL_Vertex v[4]) const {
    // Counter-clockwise from the node's bottom left, in design points.
    const Vec2 local[4] = {{0.f, 0.f}, {size.width, 0.f}, {size.width, size.height}, {0.f, size.height}};
    for (int i = 0; i < 4; ++i) {
        v[i].position = toPixel(world.apply(local[i]));
    }
}

namespace {

constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// `rows` rows of `width` RGBA pixels, or RGB ones when `channels` is 3 (`pitch` bytes apart), as
// ARGB8888, packed. On a little-endian machine RGBA is the same bytes with red and blue swapped:
// a word operation a pixel, which the compiler vectorises, in a quarter of the time SDL's general
// converter takes.
void toArgb(const uint8_t* from, int channels, int width, int rows, int pitch, uint8_t* argb) {
    if constexpr (std::endian::native != std::endian::little) {
        SDL_ConvertPixels(width, rows, channels == 3 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32, from, pitch,
                          SDL_PIXELFORMAT_ARGB8888, argb, width * 4);
        return;
    }
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = from + static_cast<std::size_t>(y) * pitch;
        uint8_t* to = argb + static_cast<std::size_t>(y) * width * 4;
        if (channels == 3) {
            for (int x = 0; x < width; ++x) {
                const uint32_t pixel = 0xff000000u | uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 |
                                       uint32_t(row[3 * x + 2]);
                std::memcpy(to + 4 * x, &pixel, 4);
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            pixel = (pixel & 0xff00ff00u) | ((pixel & 0xffu) << 16) | ((pixel >> 16) & 0xffu);
            std::memcpy(to + 4 * x, &pixel, 4);
        }
    }
}

// Copies the rectangle `part` of a picture's pixels (`width` to a row, RGBA, or RGB when `channels`
// is 3) into `target`. The renderers here draw ARGB8888 fastest; the engine keeps RGBA or RGB
// bytes. A texture that can be locked (the software renderer's, whose locked pixels are the
// texture's own) is converted into in place. Otherwise a band of rows at a time: a whole
// converted copy of a full-screen picture would be megabytes more memory touched for one upload.
void upload(SDL_Texture* target, const uint8_t* source, int channels, int width, const SDL_Rect& part,
            bool lockable) {
    void* pixels = nullptr;
    int pitch = 0;
    const std::size_t sourcePitch = static_cast<std::size_t>(width) * channels;
    if (lockable && SDL_LockTexture(target, &part, &pixels, &pitch) == 0) {
        // Locked pixels are write-only: every one of the rectangle's is written.
        const uint8_t* from = source + static_cast<std::size_t>(part.y) * sourcePitch + std::size_t(part.x) * channels;
        if (pitch == part.w * 4) {
            toArgb(from, channels, part.w, part.h, int(sourcePitch), static_cast<uint8_t*>(pixels));
        } else {
            for (int y = 0; y < part.h; ++y)
                toArgb(from + static_cast<std::size_t>(y) * sourcePitch, channels, part.w, 1, int(sourcePitch),
                       static_cast<uint8_t*>(pixels) + static_cast<std::size_t>(y) * pitch);
        }
        SDL_UnlockTexture(target);
        return;
    }
    const int band = std::min(part.h, std::max(1, (256 * 1024) / (part.w * 4)));
    std::vector<uint8_t> argb(static_cast<std::size_t>(part.w) * band * 4);
    for (int y = part.y; y < part.y + part.h; y += band) {
        const int rows = std::min(band, part.y + part.h - y);
        const uint8_t* from = source + static_cast<std::size_t>(y) * sourcePitch + std::size_t(part.x) * channels;
        toArgb(from, channels, part.w, rows, int(sourcePitch), argb.data());
        const SDL_Rect rect{part.x, y, part.w, rows};
        SDL_UpdateTexture(target, &rect, argb.data(), part.w * 4);
    }
}

}  // namespace

SDL_Texture* SdlRenderer::makeTexture(int width, int height) {
    // The software renderer's streaming textures are locked for their own pixels (see upload).
    SDL_Texture* made = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888,
                                          software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                                          width, height);
    if (!made) {
        log("render: cannot make a %dx%d texture: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(made, scaleMode_);
    return made;
}

void SdlRenderer::prepareTexture(int width, int height) {
    constexpr std::size_t kMostSpares = 4;
    if (!sdl_ || width <= 0 || height <= 0 || spares_.size() >= kMostSpares) return;
    if (SDL_Texture* made = makeTexture(width, height)) spares_.push_back({made, width, height, frames_});
}

void SdlRenderer::dropSpares(bool all) {
    for (auto it = spares_.begin(); it != spares_.end();) {
        if (all || it->frame + 1 < frames_) {
            SDL_DestroyTexture(it->texture);
            it = spares_.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_Texture* SdlRenderer::textureFor(Texture& texture) {
    if (!sdl_ || texture.getWidth() <= 0 || texture.getHeight() <= 0) return nullptr;
    auto* existing = static_cast<SDL_Texture*>(texture.rendererHandle.get());
    bool mine = existing && texture.rendererOwner == alive_.get();
    if (mine && texture.rendererVersion == texture.version()) return existing;

    const int w = texture.getWidth(), h = texture.getHeight();
    SDL_Texture* target = nullptr;
    if (mine) {
        int tw = 0, th = 0;
        SDL_QueryTexture(existing, nullptr, nullptr, &tw, &th);
        if (tw == w && th == h) target = existing;
    }
    // A picture changed in part (a text typed out) refreshes only that part of the copy.
    PixelRect changed;
    if (target && texture.changedSince(texture.rendererVersion, changed)) {
        if (!changed.empty())
            upload(target, texture.pixels().data(), 4, w, {changed.x, changed.y, changed.width, changed.height},
                   software_);
        texture.rendererVersion = texture.version();
        return target;
    }
    if (!target) {
        for (auto it = spares_.begin(); it != spares_.end() && !target; ++it)
            if (it->width == w && it->height == h) {
                target = it->texture;
                spares_.erase(it);
                break;
            }
        if (!target) target = makeTexture(w, h);
        if (!target) return nullptr;
        std::shared_ptr<bool> alive = alive_;
        // A texture may outlive the renderer; SDL has then freed its copy already.
        texture.rendererHandle = std::shared_ptr<void>(target, [alive](void* p) {
            if (*alive) SDL_DestroyTexture(static_cast<SDL_Texture*>(p));
        });
        texture.rendererOwner = alive_.get();
    }
    int channels = 4;
    const std::vector<uint8_t>& kept = texture.keptPixels(channels);
    upload(target, kept.data(), channels, w, {0, 0, w, h}, software_);
    texture.rendererVersion = texture.version();
    texture.releaseDecodedPixels();  // a picture from a file need not be kept twice
    return target;
}

bool SdlRenderer::pixelBox(const Affine& world, Size size, SDL_FRect& box, int& flip) const {
    // Node (0, 0) is the box's bottom left; (size) its top right. Negative scales swap them.
    const SDL_FPoint bl = toPixel(world.apply({0.f, 0.f}));
    const SDL_FPoint tr = toPixel(world.apply({size.width, size.height}));
    box = {std::min(bl.x, tr.x), std::min(bl.y, tr.y), std::abs(tr.x - bl.x), std::abs(tr.y - bl.y)};
    flip = (bl.x > tr.x ? SDL_FLIP_HORIZONTAL : 0) | (bl.y < tr.y ? SDL_FLIP_VERTICAL : 0);
    return box.w > 0.f && box.h > 0.f;
}

bool SdlRenderer::cutToScreen(const Rect& source, int flip, SDL_FRect& dst, SDL_Rect& src) const {
    SDL_Rect screen{};
    if (SDL_RenderIsClipEnabled(sdl_)) {
        SDL_RenderGetClipRect(sdl_, &screen);
    } else {
        SDL_GetRendererOutputSize(sdl_, &screen.w, &screen.h);
    }
    const float limit = 4.f * float(std::max({screen.w, screen.h, 1}));
    if (dst.w <= limit && dst.h <= limit) return true;
    const float x0 = std::max(dst.x, float(screen.x)), x1 = std::min(dst.x + dst.w, float(screen.x + screen.w));
    const float y0 = std::max(dst.y, float(screen.y)), y1 = std::min(dst.y + dst.h, float(screen.y + screen.h));
    if (!(x1 > x0 && y1 > y0)) return false;
    // The kept share of the destination, and the same share of the picture (mirrored with it).
    float u0 = (x0 - dst.x) / dst.w, u1 = (x1 - dst.x) / dst.w;
    float v0 = (y0 - dst.y) / dst.h, v1 = (y1 - dst.y) / dst.h;
    if (flip & SDL_FLIP_HORIZONTAL) std::tie(u0, u1) = std::pair(1.f - u1, 1.f - u0);
    if (flip & SDL_FLIP_VERTICAL) std::tie(v0, v1) = std::pair(1.f - v1, 1.f - v0);
    const float sx0 = source.origin.x + u0 * source.size.width, sx1 = source.origin.x + u1 * source.size.width;
    const float sy0 = source.origin.y + v0 * source.size.height, sy1 = source.origin.y + v1 * source.size.height;
    src = {int(std::floor(sx0)), int(std::floor(sy0)), std::max(1, int(std::ceil(sx1) - std::floor(sx0))),
           std::max(1, int(std::ceil(sy1) - std::floor(sy0)))};
    dst = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

void SdlRenderer::drawTexture(Texture& texture, uint64_t, const Rect& source, const Affine& world, Size size,
                              Color4B tint) {
    if (!sdl_ || clipEmpty_ || tint.a == 0 || source.size.width <= 0.f || source.size.height <= 0.f) return;
    SDL_Texture* tex = textureFor(texture);
    if (!tex) return;
    SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(tex, tint.a);
    // An opaque picture at full opacity replaces what is below: blending would give the same pixels
    // the slow way (SDL's software renderer then takes its plain copy and stretch paths).
    SDL_SetTextureBlendMode(tex, texture.isOpaque() && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (world.b == 0.f && world.c == 0.f) {
        // Axis-aligned, as every node is: a plain copy, mirrored by flags for negative scales.
        // (SDL's software renderer draws RenderGeometry quads through its triangle rasteriser,
        // many times slower than a copy.)
        SDL_FRect dst;
        int flip = 0;
        if (!pixelBox(world, size, dst, flip)) return;
        SDL_Rect src{int(std::lround(source.origin.x)), int(std::lround(source.origin.y)),
                     std::max(1, int(std::lround(source.size.width))),
                     std::max(1, int(std::lround(source.size.height)))};
        if (!cutToScreen(source, flip, dst, src)) return;
        if (flip == 0) SDL_RenderCopyF(sdl_, tex, &src, &dst);
        else SDL_RenderCopyExF(sdl_, tex, &src, &dst, 0.0, nullptr, SDL_RendererFlip(flip));
        return;
    }
    SDL_Vertex v[4];
    corners(world, size, v);
    const float tw = float(texture.getWidth()), th = float(texture.getHeight());
    const float u0 = source.origin.x / tw, u1 = (source.origin.x + source.size.width) / tw;
    const float vTop = source.origin.y / th, vBottom = (source.origin.y + source.size.height) / th;
    v[0].tex_coord = {u0, vBottom};
    v[1].tex_coord = {u1, vBottom};
    v[2].tex_coord = {u1, vTop};
    v[3].tex_coord = {u0, vTop};
    for (auto& vertex : v) vertex.color = SDL_Color{255, 255, 255, 255};  // tint is on the texture
    SDL_RenderGeometry(sdl_, tex, v, 4, kQuadIndices, 6);
}

void SdlRenderer::fillRect(const Affine& world, Size size, Color4B color) {
    if (!sdl_ || clipEmpty_ || color.a == 0) return;
    if (world.b == 0.f && world.c == 0.f) {
        SDL_FRect dst;
        int flip = 0;
        if (!pixelBox(world, size, dst, flip)) return;
        SDL_SetRenderDrawColor(sdl_, color.r, color.g, color.b, color.a);
        // An opaque colour replaces what is below: blended, the software renderer would work out
        // the same pixels one by one.
        if (color.a == 255) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(sdl_, &dst);
        if (color.a == 255) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
        return;
    }
    SDL_Vertex v[4];
    corners(world, size, v);
    const SDL_Color c{color.r, color.g, color.b, color.a};
    for (auto& vertex : v) {
        vertex.color = c;
        vertex.tex_coord = {0.f, 0.f};
    }
    SDL_RenderGeometry(sdl_, nullptr, v, 4, kQuadIndices, 6);
}

// --- canvases ---

namespace {

// The GL renderer's name when the window's renderer draws through OpenGL emulated on the CPU
// (Mesa's llvmpipe or softpipe); "" for a GPU or a renderer that is not OpenGL. Call right after
// creating the renderer, while its context is current.
std::string softwareGlName() {
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    if (!context) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return {};
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return {};
    std::string text(reinterpret_cast<const char*>(name));
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (text.find(software) != std::string::npos) return text;
    return {};
}

int toPixels(float v) { return std::max(1, int(std::lround(v))); }

// Opaque black in SDL_PIXELFORMAT_ARGB8888, read as one 32-bit word.
constexpr uint32_t kOpaqueBlack = 0xff000000u;

// Whether this machine has a GPU device a GL driver could draw with: a DRM render node, or the
// proprietary NVIDIA driver's device. Without one, OpenGL can only be emulated on the CPU, and
// loading it to find that out costs a driver (and its compiler) kept in memory for the whole run.
bool hasGpuDevice() {
    for (const char* pattern : {"/dev/dri/renderD*", "/dev/nvidia[0-9]*"}) {
        glob_t found{};
        const bool any = ::glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
        bool usable = false;
        for (std::size_t i = 0; any && i < found.gl_pathc && !usable; ++i)
            usable = ::access(found.gl_pathv[i], R_OK | W_OK) == 0;
        globfree(&found);
        if (usable) return true;
    }
    return false;
}

class SdlCanvas : public Canvas {
public:
    ~SdlCanvas() override {
        renderer_.attach(nullptr);
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
        if (window_) {
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    bool openWindow(const std::string& title, Size pixels) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("canvas: no display: %s", SDL_GetError());
            return false;
        }
        if (!makeWindow(title, pixels)) return false;
        const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        const bool driverAsked = asked && *asked;
        if (!driverAsked && !hasGpuDevice()) {
            log("canvas: no GPU device; using SDL's software renderer");
        } else {
            // Vsync where the driver offers it: a changing screen is presented once per display refresh.
            sdl_ = SDL_CreateRenderer(window_, -1,
                                      SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
            if (!sdl_) {
                log("canvas: no accelerated renderer (%s); drawing in software", SDL_GetError());
            } else if (const std::string gl = softwareGlName(); !gl.empty() && !driverAsked) {
                // GL emulated on the CPU (a virtual display) costs several times what SDL's own
                // software drawing does for the same frames. The window is made again without GL,
                // so SDL unloads the driver it loaded for the probe.
                log("canvas: OpenGL is drawn in software (%s); using SDL's software renderer", gl.c_str());
                SDL_DestroyRenderer(sdl_);
                sdl_ = nullptr;
                SDL_DestroyWindow(window_);
                window_ = nullptr;
                if (!makeWindow(title, pixels)) return false;
            }
        }
        if (!sdl_) {
            // The window's own pixels, not a GL texture standing in for them (unless asked for).
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
            sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!sdl_) {
            log("canvas: no renderer for the window: %s", SDL_GetError());
            return false;
        }
        renderer_.attach(sdl_);
        return true;
    }

    bool makeWindow(const std::string& title, Size pixels) {
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   toPixels(pixels.width), toPixels(pixels.height),
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_) return true;
        log("canvas: cannot open a window: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    bool openSurface(Size pixels) {
        surface_ = blackSurface(toPixels(pixels.width), toPixels(pixels.height), fill_);
        if (!surface_) {
            log("canvas: cannot make a %dx%d surface: %s", toPixels(pixels.width), toPixels(pixels.height),
                SDL_GetError());
            return false;
        }
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        if (!sdl_) {
            log("canvas: no software renderer: %s", SDL_GetError());
            return false;
        }
        renderer_.attach(sdl_);
        return true;
    }

    Renderer& renderer() override { return renderer_; }

    void beginFrame(const View& view) override {
        if (!sdl_) return;
        if (fill_) fill_->wait();
        if (window_) useWindowTarget();
        renderer_.beginFrame(view);
    }

    void endFrame() override {
        if (!sdl_) return;
        if (window_) {
            if (target_) {
                SDL_SetRenderTarget(sdl_, nullptr);
                SDL_RenderSetClipRect(sdl_, nullptr);
                SDL_RenderCopy(sdl_, target_, nullptr, nullptr);
            }
            SDL_RenderPresent(sdl_);
        } else {
            SDL_RenderFlush(sdl_);  // headless: the surface now holds the whole frame
        }
    }

    Size pixelSize() const override {
        if (surface_) return {float(surface_->w), float(surface_->h)};
        int w = 1, h = 1;
        if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
        return {float(std::max(1, w)), float(std::max(1, h))};
    }

    void resize(Size pixels) override {
        if (window_) return;
        const int w = toPixels(pixels.width), h = toPixels(pixels.height);
        if (surface_ && surface_->w == w && surface_->h == h) return;
        std::unique_ptr<BackgroundFill> fill;
        SDL_Surface* surface = blackSurface(w, h, fill);
        SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!sdl) {
            log("canvas: cannot resize to %dx%d: %s", w, h, SDL_GetError());
            if (surface) SDL_FreeSurface(surface);
            return;
        }
        renderer_.attach(sdl);
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
        sdl_ = sdl;
        surface_ = surface;
        fill_ = std::move(fill);  // the old pixels go after the surface over them
    }

    std::vector<uint8_t> readPixels(int& width, int& height) override {
        width = height = 0;
        std::vector<uint8_t> out;
        if (!sdl_) return out;
        if (fill_) fill_->wait();
        SDL_Texture* previous = SDL_GetRenderTarget(sdl_);
        if (window_ && target_) SDL_SetRenderTarget(sdl_, target_);
        int w = 0, h = 0;
        if (surface_) {
            w = surface_->w;
            h = surface_->h;
        } else if (target_) {
            SDL_QueryTexture(target_, nullptr, nullptr, &w, &h);
        } else {
            SDL_GetRendererOutputSize(sdl_, &w, &h);
        }
        out.resize(static_cast<std::size_t>(w) * h * 4);
        // Read the whole target, bars included, whatever clip the frame left set.
        SDL_Rect all{0, 0, w, h};
        SDL_Rect clip;
        SDL_bool clipped = SDL_RenderIsClipEnabled(sdl_);
        SDL_RenderGetClipRect(sdl_, &clip);
        SDL_RenderSetClipRect(sdl_, nullptr);
        int rc = SDL_RenderReadPixels(sdl_, &all, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4);
        if (clipped) SDL_RenderSetClipRect(sdl_, &clip);
        if (window_ && target_) SDL_SetRenderTarget(sdl_, previous);
        if (rc != 0) {
            log("canvas: cannot read the frame: %s", SDL_GetError());
            out.clear();
            return out;
        }
        width = w;
        height = h;
        return out;
    }

    void* nativeWindow() const override { return window_; }

    // A canvas draws text: the text library loads on a worker meanwhile, which the canvas joins
    // when it goes (a thread left running would outlive what it works for).
    void loadText() { textLibrary_ = startLoadingSdlTtf(); }

private:
    // A headless surface over pixels filled opaque black on a worker: every frame begins black, and
    // so does a picture read before the first. Null, with SDL's error set, when it cannot be made.
    static SDL_Surface* blackSurface(int w, int h, std::unique_ptr<BackgroundFill>& fill) {
        if (w > std::numeric_limits<int>::max() / 4) {
            SDL_SetError("a row of %d pixels is too long", w);
            return nullptr;
        }
        fill = std::make_unique<BackgroundFill>(std::size_t(w) * std::size_t(h), kOpaqueBlack);
        if (!fill->pixels()) {
            SDL_SetError("no memory for %dx%d pixels", w, h);
            return nullptr;
        }
        return SDL_CreateRGBSurfaceWithFormatFrom(fill->pixels(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    }

    // Windows draw into a texture of the window's size, so the last frame stays readable after it
    // was shown (a presented back buffer is undefined).
    void useWindowTarget() {
        if (!SDL_RenderTargetSupported(sdl_)) return;
        int w = 1, h = 1;
        SDL_SetRenderTarget(sdl_, nullptr);
        SDL_GetRendererOutputSize(sdl_, &w, &h);
        w = std::max(1, w);
        h = std::max(1, h);
        int tw = 0, th = 0;
        if (target_) SDL_QueryTexture(target_, nullptr, nullptr, &tw, &th);
        if (!target_ || tw != w || th != h) {
            if (target_) SDL_DestroyTexture(target_);
            target_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            if (!target_) return;
        }
        SDL_SetRenderTarget(sdl_, target_);
    }

    std::future<void> textLibrary_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<BackgroundFill> fill_;  // headless only: the pixels under surface_
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Texture* target_ = nullptr;  // windows only; freed with the SDL renderer
    SdlRenderer renderer_;
};

}  // namespace

std::unique_ptr<Canvas> Canvas::createWindow(const std::string& title, Size pixels) {
    auto canvas = std::make_unique<SdlCanvas>();
    canvas->loadText();  // while the window opens
    if (!canvas->openWindow(title, pixels)) return nullptr;
    return canvas;
}

std::unique_ptr<Canvas> Canvas::createHeadless(Size pixels) {
    auto canvas = std::make_unique<SdlCanvas>();
    // The surface's fill first: no thread can start while the text library is being loaded.
    if (!canvas->openSurface(pixels)) return nullptr;
    canvas->loadText();  // while the first screen is made
    return canvas;
}

}  // namespace engine
