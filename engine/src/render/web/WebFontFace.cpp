// Fonts in the browser: the shipped font file through the shared stb_truetype face, and any
// character the file lacks drawn by the browser's own fonts on a 2D canvas.
#include <emscripten/emscripten.h>

#include "../FontFace.h"
#include "StbFontFace.h"

// Draws one character with the browser's sans-serif font at `px` pixels, its baseline `ascent`
// pixels from the top, into a box `width` x `height`; copies the glyph coverage into `out`
// (width * height bytes) and returns the advance in pixels (0 when nothing can be drawn).
EM_JS(int, velumine_browser_glyph, (int codePoint, int px, int ascent, int width, int height, uint8_t* out), {
    var canvas = Module.velumineGlyphCanvas;
    if (!canvas) {
        canvas = Module.velumineGlyphCanvas = document.createElement("canvas");
    }
    if (canvas.width < width) canvas.width = width;
    if (canvas.height < height) canvas.height = height;
    var g = canvas.getContext("2d", { willReadFrequently: true });
    if (!g) return 0;
    var ch = String.fromCodePoint(codePoint);
    g.font = px + "px sans-serif";
    var advance = Math.round(g.measureText(ch).width);
    if (!out) return advance;
    g.clearRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = "#fff";
    g.textBaseline = "alphabetic";
    g.fillText(ch, 0, ascent);
    var pixels = g.getImageData(0, 0, width, height).data;
    for (var i = 0; i < width * height; ++i) HEAPU8[out + i] = pixels[i * 4 + 3];
    return advance;
});

namespace engine {

std::unique_ptr<FontFace> openFontFace(const std::string& path, long index, int pixelSize, std::string& error) {
    return openStbFontFace(path, index, pixelSize, velumine_browser_glyph, error);
}

// The browser has no font files of its own to open: the site ships the game's font as
// res/font/font.ttf (found by the search folders before this is asked), and characters it lacks
// come from the browser's fonts glyph by glyph.
SystemFont findSystemFont() { return {}; }

}  // namespace engine
