// UTF-8 encoding and decoding of one code point, shared by the readers and converters that build
// text and by the text layout that walks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// Appends code point `c` as UTF-8 (1 to 4 bytes). Surrogate values are written as their own
// three bytes, which is what the story reader keeps for a lone surrogate escape.
inline void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the character of well-formed UTF-8 starting at s[i] into `cp` and returns its length in
// bytes (1 to 4; cut short at the end of `s`). Text reaching the layout is cleaned up first, so no
// validation is done here. `i` must be less than s.size().
inline std::size_t decodeUtf8(const std::string& s, std::size_t i, uint32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + len > s.size()) len = s.size() - i;
    cp = len == 1 ? b : (b & (0x7F >> len));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return len;
}

}  // namespace engine
