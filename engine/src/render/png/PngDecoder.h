// The desktop's picture decoder: PNG bytes to RGBA pixels through libpng, on a reader that fails
// at the end of the bytes, so a damaged file ends in an error and never in a wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The largest picture decoded, per side: the canvas is 640 x 1136, and a file that claims more
// is damaged or not ours.
constexpr uint32_t kPngMaxSide = 4096;
constexpr size_t kPngMaxChunkBytes = 1u << 20;  // ancillary chunks are read whole: text, profiles
constexpr uint32_t kPngMaxCachedChunks = 64;    // unknown and text chunks kept at once

// Decodes the PNG in `bytes[0, size)` into `rgba` (width * height * 4 bytes, rows top down, straight
// alpha; palettes, grey, 16-bit channels and transparency keys are expanded). On failure returns
// false, leaves width, height and rgba as they were and says why in `why`: not a PNG, a chunk
// that runs past the end, a bad checksum in a critical chunk, a side over kPngMaxSide, an
// ancillary chunk over 1 MiB. With `channels`, a picture that the fast way takes and that has no
// alpha channel may come as RGB (3 bytes a pixel), `channels` saying 3 or 4. Pure: no state, safe
// on any thread.
bool decodePng(const uint8_t* bytes, size_t size, int& width, int& height, std::vector<uint8_t>& rgba,
               std::string& why, int* channels = nullptr);

}  // namespace engine
