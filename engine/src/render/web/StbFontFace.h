// A FontFace on stb_truetype, for the browser (no FreeType there). Nothing in it is the
// browser's own, so the desktop's tests build it too and hold it to SDL_ttf. Private to
// engine/src/render/web.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "../FontFace.h"

namespace engine {

// Draws a character the font file lacks: its coverage (0..255) into `coverage` of `width` x
// `height` bytes with the baseline `ascent` rows from the top; returns its advance in pixels.
using StbMissingGlyph =
    std::function<int(uint32_t cp, int pixelSize, int ascent, int width, int height, uint8_t* coverage)>;

// Opens face `index` of the font file at `path` at `pixelSize` pixels; `missing` (may be empty:
// such characters then take no room) stands in for characters the file lacks. Null with `error`
// set when the file cannot be read or is no TrueType font.
std::unique_ptr<FontFace> openStbFontFace(const std::string& path, long index, int pixelSize, StbMissingGlyph missing,
                                           std::string& error);

}  // namespace engine
