// What a text back end gives the shared text code: a font file opened at one pixel size that
// measures and draws single lines, and where the platform keeps its own Chinese font. Line
// breaking, the font file's lookup and the text pictures are shared; only this differs between
// back ends. Private to engine/src/render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class FontFace {
public:
    virtual ~FontFace() = default;
    // Pixels from one line's top to the next, and the pixels one drawn line takes.
    virtual int lineSkip() const = 0;
    virtual int lineHeight() const = 0;
    // The width in pixels of `line` (valid UTF-8, no '\n') as drawLine draws it; 0 when empty.
    virtual int width(const std::string& line) = 0;
    // How many whole characters from the start of `line` fit in `limit` pixels.
    virtual std::size_t fittingCharacters(const std::string& line, int limit) = 0;
    // Draws `line` as glyph coverage (0..255, one byte a pixel, top row first) into `coverage` of
    // `width` x `height` pixels (lineHeight() rows; width(line) columns or a little more). False
    // when nothing can be drawn.
    virtual bool drawLine(const std::string& line, std::vector<uint8_t>& coverage, int& width, int& height) = 0;
    // width(line), given width(start) of `start`, a shorter start of it in whole characters: a
    // back end that can tell how its glyphs add up measures only the characters added. The
    // default measures the whole line.
    virtual int widthOfLonger(const std::string& start, int startWidth, const std::string& line) {
        (void)start, (void)startWidth;
        return width(line);
    }
    // Draws `line` exactly as drawLine does, given drawLine's drawing of `start`, a shorter start
    // of it in whole characters (`startCoverage`, startWidth x startHeight): a back end that can
    // tell how its glyphs overlap draws only the characters added, however long the line. The
    // default draws the whole line.
    virtual bool drawLongerLine(const std::string& start, const std::vector<uint8_t>& startCoverage, int startWidth,
                                int startHeight, const std::string& line, std::vector<uint8_t>& coverage, int& width,
                                int& height) {
        (void)start, (void)startCoverage, (void)startWidth, (void)startHeight;
        return drawLine(line, coverage, width, height);
    }
};

// Whether `line` is `start` (not empty) with more after it: a line grown from `start`, which
// widthOfLonger and drawLongerLine take.
inline bool growsFrom(const std::string& line, const std::string& start) {
    return !start.empty() && line.size() > start.size() && line.compare(0, start.size(), start) == 0;
}

// Opens face `index` of the font file at `path` at `pixelSize` pixels; null with `error` set when
// it cannot.
std::unique_ptr<FontFace> openFontFace(const std::string& path, long index, int pixelSize, std::string& error);

// The platform's own Chinese font, asked for when the search folders hold none.
struct SystemFont {
    std::string path;  // "" when there is none
    long index = 0;    // face inside a collection (.ttc)
};
SystemFont findSystemFont();

}  // namespace engine
