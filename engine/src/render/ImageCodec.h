// The picture codec a back end provides besides decodeImage (declared with Texture): RGBA8 to PNG,
// a picture's size from its header, and decoding that may keep RGB. Private to engine/src/render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Encodes `width` x `height` RGBA8 pixels (top row first, straight alpha) as a PNG into `png`.
// False with `error` set when it cannot.
bool encodePng(int width, int height, const uint8_t* rgba, std::string& png, std::string& error);

// The size a picture file's header claims, without decoding it; false when the bytes do not
// start like a picture this back end decodes. decodeImage still has the last word.
bool imageSize(const std::vector<uint8_t>& bytes, int& width, int& height);

// As decodeImage, except that a picture without an alpha channel may come as RGB8, 3 bytes a
// pixel, with `channels` saying 3 (else 4, RGBA8). Such a picture is wholly opaque. A full-screen
// background is then a quarter less memory to fill while a screen is made, and has no alpha to
// check. Safe on any thread.
bool decodeImageKeepingRgb(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint8_t>& pixels,
                           int& channels, std::string* why = nullptr);

}  // namespace engine
