// PNG encoding in memory through libpng, as decoding is (see PngDecoder): the picture is made in
// a byte string, so what reaches the disk is written (and checked) in one place.
#include <png.h>

#include <csetjmp>
#include <string>

#include "../ImageCodec.h"

namespace engine {

namespace {

// Lives on encodePng's stack; libpng holds its address both as error pointer and as write pointer,
// so it must outlast the writer.
struct Output {
    std::string* bytes;
    std::string error;
};

void writeBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    out->bytes->append(reinterpret_cast<const char*>(data), size);
}

void flushNothing(png_structp) {}

// Must not return to libpng. The message is copied first, then the jump lands at the setjmp in
// encodePng, which reports it.
void onError(png_structp png, png_const_charp message) {
    auto* out = static_cast<Output*>(png_get_error_ptr(png));
    out->error = message ? message : "libpng error";
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

}  // namespace

bool encodePng(int width, int height, const uint8_t* rgba, std::string& png, std::string& error) {
    if (width <= 0 || height <= 0 || !rgba) {
        error = "png: no pixels to encode";
        return false;
    }
    // Built apart from `png`, so a failure midway leaves the caller's string as it was.
    std::string bytes;
    Output out{&bytes, {}};
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, onError, onWarning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!writer || !info) {
        png_destroy_write_struct(&writer, nullptr);
        error = "png: out of memory";
        return false;
    }
    // Has to precede the calls below, whose errors jump here. `bytes` and `out` are constructed
    // earlier, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        error = "png: " + out.error;
        return false;
    }
    png_set_write_fn(writer, &out, writeBytes, flushNothing);
    png_set_IHDR(writer, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    // Rows are tightly packed, top down: at width 640, row 2 starts at byte 2 * 640 * 4 = 5120.
    // Widening before multiplying keeps large offsets from overflowing int.
    for (int y = 0; y < height; ++y)
        png_write_row(writer, const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * std::size_t(width) * 4));
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    png = std::move(bytes);
    return true;
}

}  // namespace engine
