#include "FontTables.h"

#include <cstring>

namespace engine {

bool substitutesGlyphs(const uint8_t* bytes, std::size_t size, long index) {
    // Big-endian fields; 0 past the end (every read below is checked against the size first).
    auto u16 = [&](std::size_t at) { return at + 2 <= size ? unsigned(bytes[at] << 8 | bytes[at + 1]) : 0u; };
    auto u32 = [&](std::size_t at) { return std::size_t(u16(at)) << 16 | u16(at + 2); };
    if (!bytes || size < 12) return true;
    std::size_t face = 0;  // the face's table directory
    if (std::memcmp(bytes, "ttcf", 4) == 0) {
        if (index < 0 || std::size_t(index) >= u32(8) || 16 + 4 * std::size_t(index) > size) return true;
        face = u32(12 + 4 * std::size_t(index));
    }
    if (face + 12 > size) return true;
    const std::size_t tables = u16(face + 4);
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t record = face + 12 + 16 * t;
        if (record + 16 > size) return true;
        if (std::memcmp(bytes + record, "GSUB", 4) != 0) continue;
        const std::size_t gsub = u32(record + 8);
        if (gsub + 10 > size) return true;
        const std::size_t features = gsub + u16(gsub + 6), lookups = gsub + u16(gsub + 8);
        if (features + 2 > size || lookups + 2 > size) return true;
        return u16(features) > 0 && u16(lookups) > 0;
    }
    return false;  // no GSUB table: one glyph a character
}

}  // namespace engine
