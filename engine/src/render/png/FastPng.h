// The pictures the game ships (8-bit RGB or RGBA, not interlaced, no transparency key) decoded
// in one pass: the picture data inflated whole by libdeflate, then unfiltered and widened in
// place. zlib's inflate, which libpng drives a row at a time, took two thirds of a background's
// decoding; libdeflate does the same in a fifth of the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Decodes `bytes[0, size)` (a whole PNG file, signature included) into `rgba` as decodePng does
// and returns true, or returns false and touches nothing when the file is not of that kind or
// anything in it is off (a checksum, a length, a chunk it does not know, the data's size): the
// caller then hands the file to libpng, whose verdict stands. With `channels`, an RGB picture
// stays RGB, 3 bytes a pixel, and `channels` says 3 or 4; without, every picture comes as RGBA.
// Pure: safe on any thread.
bool decodeFastPng(const uint8_t* bytes, size_t size, int& width, int& height, std::vector<uint8_t>& rgba,
                   int* channels = nullptr);

}  // namespace engine
