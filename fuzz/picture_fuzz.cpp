// The picture decoder: any bytes as a PNG. It must fail or decode, never hang or read past the
// input; a decoded picture has exactly its width * height pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (engine::decodeImage(bytes, w, h, rgba) &&
        (w <= 0 || h <= 0 || rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4))
        std::abort();
    return 0;
}
