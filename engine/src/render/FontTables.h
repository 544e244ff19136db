// What a font file's own tables say that the text code needs to know and the back ends' font
// libraries do not tell. Private to engine/src/render.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Whether face `index` of the font file `bytes` (TrueType or OpenType, or a collection of them)
// substitutes glyphs: a GSUB table with features and lookups (ligatures, contextual forms), so
// that the glyph a character is drawn with may depend on its neighbours. True where the tables
// cannot be read.
bool substitutesGlyphs(const uint8_t* bytes, std::size_t size, long index);

}  // namespace engine
