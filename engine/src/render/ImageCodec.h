// The picture codec a back end provides: PNG (and whatever else its decoder reads) to RGBA8 and
// RGBA8 to PNG. decodeImage itself is declared with Texture; this adds what the shared code
// needs besides. Private to engine/src/render.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Why the last decodeImage on this thread failed, for the log line naming the file.
std::string imageDecodeError();

// Encodes `width` x `height` RGBA8 pixels (top row first, straight alpha) as a PNG into `png`.
// False with `error` set when it cannot.
bool encodePng(int width, int height, const uint8_t* rgba, std::string& png, std::string& error);

}  // namespace engine
