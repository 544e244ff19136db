// The picture codec a back end provides besides decodeImage (declared with Texture): RGBA8 to PNG.
// Private to engine/src/render.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Encodes `width` x `height` RGBA8 pixels (top row first, straight alpha) as a PNG into `png`.
// False with `error` set when it cannot.
bool encodePng(int width, int height, const uint8_t* rgba, std::string& png, std::string& error);

}  // namespace engine
