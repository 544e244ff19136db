// Text: the opened font per pixel size, line breaking, and drawing lines into one RGBA picture,
// on any back end's FontFace. Private to the engine; Label and the public font functions sit on top.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/Texture.h"

namespace engine {

class FontFace;

// The font at `pixelSize` (1..512) pixels, opened once and kept; null (logged once per file) when
// no font file can be found or opened. Main thread.
FontFace* fontForPixelSize(int pixelSize);

// Bumped whenever the font file changes, so laid-out text knows to lay itself out again.
uint64_t fontGeneration();

// Point size -> the pixel size text is drawn at (1 point = 1 pixel of the design canvas).
int fontPixelSize(float points);

// Lines of a text after breaking, with their measured widths in pixels.
struct TextLayout {
    std::vector<std::string> lines;
    std::vector<int> widths;
    int width = 0;      // the widest line
    int height = 0;     // all lines: (n - 1) line skips plus one line's height; 0 for no font
    int lineSkip = 0;   // pixels from one line's top to the next
    int lineHeight = 0; // pixels one rendered line takes
};

// Breaks `text` (already sanitized) into lines: at each '\n', and when wrapWidth > 0 wherever the
// next piece would pass wrapWidth pixels, at the places Unicode line breaking allows (Chinese
// between characters but never before closing punctuation, Latin at spaces). A paragraph's last
// line holds more than one or two characters where the line above can spare a piece. Lines wider
// than the largest picture are cut. When `text` is the start of `*breakAs`, its lines end where
// those of `*breakAs` do (a text being revealed keeps its final lines). False when there is no font.
bool layoutText(const std::string& text, int pixelSize, float wrapWidth, TextLayout& out,
                const std::string* breakAs = nullptr);

enum class LineAlign { Left, Center, Right };

// Draws the laid-out lines in `rgb` into an RGBA8 picture of layout.width x layout.height (top row
// first), each line aligned within that width. Every pixel carries the text colour; alpha is the
// glyph coverage, so filtering at edges never darkens the text.
bool renderText(const TextLayout& layout, int pixelSize, Color3B rgb, LineAlign align, std::vector<uint8_t>& rgba);

// The pixels renderText gives inside `area` of the picture, into `rgba` of area.width x
// area.height (top row first): exactly those renderText gives there, parts outside the picture
// left as they are. What a picture changed in part is composed again with.
bool composeText(const TextLayout& layout, int pixelSize, Color3B rgb, LineAlign align, const PixelRect& area,
                 uint8_t* rgba);

// One line's glyph coverage as the font draws it (see FontFace::drawLine).
struct LineCoverage {
    std::vector<uint8_t> coverage;
    int width = 0, height = 0;
    uint8_t at(int x, int y) const {
        return x < width && y < height ? coverage[static_cast<std::size_t>(y) * width + x] : 0;
    }
};
// `line` drawn at `pixelSize` in the current font, from the lines drawn lately when it is among
// them (renderText draws through the same); null for an empty line or no font.
std::shared_ptr<const LineCoverage> drawnLine(int pixelSize, const std::string& line);

// The largest text picture along either side, in pixels.
constexpr int kMaxTextPixels = 4096;

}  // namespace engine
