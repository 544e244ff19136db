// A page for the browser tests of render's web back ends: WebGL drawing read back through a
// headless canvas and a render target, the picture codec and the font face. render_test.py
// loads it and reads window.velumineTest (the findings) and window.velumineTestLog (log lines).
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Renderer.h"
#include "engine/core/View.h"
#include "engine/platform/Log.h"
#include "engine/render/Canvas.h"
#include "engine/render/Texture.h"
#include "render/FontFace.h"
#include "render/ImageCodec.h"
#include "render/RenderTargetSurface.h"

namespace {

std::string bytes(const std::vector<uint8_t>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
    return out + "]";
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

engine::Affine at(float x, float y, float sx = 1.f, float sy = 1.f) {
    engine::Affine a;
    a.a = sx;
    a.d = sy;
    a.tx = x;
    a.ty = y;
    return a;
}

// A 4 x 2 canvas, one design point a pixel: a two-pixel picture (red, green) on the top row,
// the same mirrored on the bottom right, a half-transparent blue box top right over black.
std::string drawnPixels() {
    auto canvas = engine::Canvas::createHeadless({4.f, 2.f});
    if (!canvas) return "null";
    engine::View view("test", {4.f, 2.f});
    view.setDesignResolutionSize(4.f, 2.f, engine::ResolutionPolicy::ShowAll);
    const uint8_t rg[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    engine::Texture* picture = engine::Texture::createFromPixels(2, 1, rg);
    picture->retain();
    canvas->beginFrame(view);
    engine::Renderer& r = canvas->renderer();
    engine::drawWholeTexture(r, *picture, at(0.f, 1.f), {2.f, 1.f}, {255, 255, 255, 255});
    engine::drawWholeTexture(r, *picture, at(4.f, 0.f, -1.f), {2.f, 1.f}, {255, 255, 255, 255});
    r.fillRect(at(2.f, 1.f), {2.f, 1.f}, {0, 0, 255, 128});
    canvas->endFrame();
    int w = 0, h = 0;
    std::vector<uint8_t> px = canvas->readPixels(w, h);
    picture->release();
    return "{\"w\":" + std::to_string(w) + ",\"h\":" + std::to_string(h) + ",\"rgba\":" + bytes(px) + "}";
}

// A 10 x 10 canvas showing a 5 x 10 design: bars left and right, the design box filled white.
std::string bars() {
    auto canvas = engine::Canvas::createHeadless({10.f, 10.f});
    if (!canvas) return "null";
    engine::View view("test", {10.f, 10.f});
    view.setDesignResolutionSize(5.f, 10.f, engine::ResolutionPolicy::ShowAll);
    canvas->beginFrame(view);
    canvas->renderer().fillRect(at(-5.f, 0.f), {20.f, 10.f}, {255, 255, 255, 255});  // larger than the design
    canvas->endFrame();
    int w = 0, h = 0;
    std::vector<uint8_t> px = canvas->readPixels(w, h);
    std::vector<uint8_t> row(px.begin() + 5 * w * 4, px.begin() + 6 * w * 4);  // a middle row
    return bytes(row);
}

// A white picture fading to transparent black, stretched over white: filtering between its two
// pixels must not darken the edge (pictures premultiplied on the GPU).
std::string fringe() {
    auto canvas = engine::Canvas::createHeadless({8.f, 1.f});
    if (!canvas) return "null";
    engine::View view("test", {8.f, 1.f});
    view.setDesignResolutionSize(8.f, 1.f, engine::ResolutionPolicy::ShowAll);
    const uint8_t fade[8] = {255, 255, 255, 255, 0, 0, 0, 0};
    engine::Texture* picture = engine::Texture::createFromPixels(2, 1, fade);
    picture->retain();
    canvas->beginFrame(view);
    canvas->renderer().fillRect(at(0.f, 0.f), {8.f, 1.f}, {255, 255, 255, 255});
    engine::drawWholeTexture(canvas->renderer(), *picture, at(0.f, 0.f), {8.f, 1.f}, {255, 255, 255, 255});
    canvas->endFrame();
    int w = 0, h = 0;
    std::vector<uint8_t> px = canvas->readPixels(w, h);
    picture->release();
    return bytes(px);
}

// A 2 x 2 render target: transparent at the start, half-transparent red over its left column.
std::string target() {
    auto surface = engine::RenderTexture::Surface::make(2, 2);
    if (!surface) return "null";
    surface->begin();
    surface->renderer().fillRect(at(0.f, 0.f), {1.f, 2.f}, {255, 0, 0, 128});
    surface->end();
    std::vector<uint8_t> px;
    if (!surface->read(2, 2, px)) return "null";
    return bytes(px);
}

std::string codec() {
    const std::vector<uint8_t> picture = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                          10, 20, 30, 40, 200, 100, 50, 255, 1, 2, 3, 4};
    std::string png, error;
    const bool encoded = engine::encodePng(3, 2, picture.data(), png, error);
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    const bool decoded = engine::decodeImage(std::vector<uint8_t>(png.begin(), png.end()), w, h, back);
    std::vector<uint8_t> damaged(png.begin(), png.begin() + std::min<std::size_t>(png.size(), 30));
    damaged.insert(damaged.end(), 40, 0x5A);
    int dw = 0, dh = 0;
    std::vector<uint8_t> nothing;
    std::string why;
    const bool damagedDecoded = engine::decodeImage(damaged, dw, dh, nothing, &why);
    return "{\"encoded\":" + std::string(encoded ? "true" : "false") + ",\"decoded\":" + (decoded ? "true" : "false") +
           ",\"same\":" + (back == picture && w == 3 && h == 2 ? "true" : "false") +
           ",\"damagedDecoded\":" + (damagedDecoded ? "true" : "false") +
           ",\"damagedError\":" + quoted(why) + "}";
}

std::string fonts() {
    std::string out = "{\"sizes\":[";
    const char* line = "三月的雨，把海面揉成一片灰。";
    bool first = true;
    for (int px : {18, 22, 24, 26, 28, 30, 32, 36, 40, 48}) {
        std::string error;
        auto face = engine::openFontFace("/content/font.ttf", 0, px, error);
        if (!face) return "{\"error\":" + quoted(error) + "}";
        out += std::string(first ? "" : ",") + "{\"px\":" + std::to_string(px) +
               ",\"height\":" + std::to_string(face->lineHeight()) + ",\"skip\":" + std::to_string(face->lineSkip()) +
               ",\"width\":" + std::to_string(face->width(line)) +
               ",\"fit\":" + std::to_string(face->fittingCharacters(line, px * 5 + px / 2)) + "}";
        first = false;
    }
    std::string error;
    auto face = engine::openFontFace("/content/font.ttf", 0, 26, error);
    std::vector<uint8_t> coverage;
    int w = 0, h = 0;
    // U+263A is not among the content's characters, so not in the shipped font.
    const bool drawn = face->drawLine("\xE2\x98\xBA", coverage, w, h);
    int inked = 0;
    for (uint8_t c : coverage) inked += c > 0;
    std::string missingError;
    auto missing = engine::openFontFace("/content/no-such-font.ttf", 0, 26, missingError);
    out += "],\"fallback\":{\"drawn\":" + std::string(drawn ? "true" : "false") + ",\"width\":" + std::to_string(w) +
           ",\"height\":" + std::to_string(h) + ",\"inked\":" + std::to_string(inked) +
           "},\"missingOpened\":" + (missing ? "true" : "false") + ",\"missingError\":" + quoted(missingError) + "}";
    return out;
}

}  // namespace

int main() {
    engine::setLogOutput([](const std::string& line) {
        EM_ASM({ (window.velumineTestLog = window.velumineTestLog || []).push(UTF8ToString($0)); }, line.c_str());
    });
    const std::string json = "{\"pixels\":" + drawnPixels() + ",\"bars\":" + bars() + ",\"fringe\":" + fringe() + ",\"target\":" + target() +
                             ",\"codec\":" + codec() + ",\"fonts\":" + fonts() + "}";
    EM_ASM({ window.velumineTest = JSON.parse(UTF8ToString($0)); }, json.c_str());
    return 0;
}
