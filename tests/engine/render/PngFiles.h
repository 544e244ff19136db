// PNG files written in memory with libpng's writer, for the picture decoder's tests.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pngtest {

using Bytes = std::vector<uint8_t>;

// What to write: `rows` already in the file's pixel layout; libpng's own filter choice and data
// chunk size unless `filters` (PNG_FILTER_* flags) or `chunkBytes` say otherwise.
struct PngFile {
    int width = 0, height = 0, colour = PNG_COLOR_TYPE_RGBA, depth = 8;
    bool interlaced = false;
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    Bytes trns;
    const png_color_16* trnsColour = nullptr;
    int filters = -1;
    std::size_t chunkBytes = 0;
};

inline Bytes encode(const PngFile& f) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "the test's encoder failed";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, f.width, f.height, f.depth, f.colour,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    if (!f.trns.empty() || f.trnsColour)
        png_set_tRNS(png, info, f.trns.empty() ? nullptr : f.trns.data(), static_cast<int>(f.trns.size()),
                     f.trnsColour);
    if (f.filters >= 0) png_set_filter(png, 0, f.filters);
    if (f.chunkBytes > 0) png_set_compression_buffer_size(png, f.chunkBytes);
    std::vector<png_bytep> pointers;
    for (const Bytes& r : f.rows) pointers.push_back(const_cast<png_bytep>(r.data()));
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace pngtest
