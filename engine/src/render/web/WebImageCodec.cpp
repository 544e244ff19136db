// Pictures in the browser: stb_image decodes, stb_image_write encodes PNG in memory.
// Debian's stb headers are not written for this project's warning flags.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
// As the desktop decoder: a picture that claims a side over 4096 is damaged or not ours.
#define STBI_MAX_DIMENSIONS 4096
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma clang diagnostic pop

#include <climits>
#include <cstring>

#include "../ImageCodec.h"
#include "engine/render/Texture.h"

namespace engine {

bool imageSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
    int w = 0, h = 0, channels = 0;
    if (bytes.empty() || bytes.size() > std::size_t(INT_MAX) ||
        !stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels))
        return false;
    width = w;
    height = h;
    return true;
}

bool decodeImage(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string* why) {
    if (bytes.empty() || bytes.size() > std::size_t(INT_MAX)) {
        if (why) *why = bytes.empty() ? "no bytes" : "too large";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        if (why) *why = reason ? reason : "not a picture";
        return false;
    }
    width = w;
    height = h;
    rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

// stb gives RGBA for every picture; WebGL takes it as it is.
bool decodeImageKeepingRgb(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint8_t>& pixels,
                           int& channels, std::string* why) {
    if (!decodeImage(bytes, width, height, pixels, why)) return false;
    channels = 4;
    return true;
}

namespace {

void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
}

}  // namespace

bool encodePng(int width, int height, const uint8_t* rgba, std::string& png, std::string& error) {
    png.clear();
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba, width * 4) || png.empty()) {
        error = "the PNG encoder failed";
        return false;
    }
    return true;
}

}  // namespace engine
