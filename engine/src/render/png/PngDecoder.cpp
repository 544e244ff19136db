#include "PngDecoder.h"

#include "FastPng.h"
#include "../ImageCodec.h"

#include "engine/render/Texture.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Where the bytes come from and how far the reading got. libpng's own errors and the reader's
// end up in `message`; a jump back to the setjmp of the phase that is running follows.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    char message[160] = "";
};

void readSome(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    if (n > src->size - src->at) png_error(png, "the file ends inside a chunk");
    std::memcpy(out, src->data + src->at, n);
    src->at += n;
}

void onError(png_structp png, png_const_charp message) {
    auto* src = static_cast<Source*>(png_get_error_ptr(png));
    std::strncpy(src->message, message ? message : "unknown error", sizeof src->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}  // a damaged ancillary chunk is skipped, not a fault

struct Header {
    png_uint_32 width = 0, height = 0;
    size_t rowBytes = 0;
    int passes = 1;
    bool addAlpha = false;  // rows come as RGB; readRows makes them RGBA
};

// An RGB row at the start of a row of `width` RGBA pixels, widened in place from its last pixel
// back: each 4-byte load (a pixel and the next byte) reads only bytes not yet written over, and
// each store lands at or past its source. libpng's own filler goes a byte at a time (the
// background decodes 6 % faster this way).
void addOpaqueAlpha(uint8_t* row, size_t width) {
    if constexpr (std::endian::native == std::endian::little) {
        for (size_t i = width; i-- > 0;) {
            uint32_t pixel;
            std::memcpy(&pixel, row + 3 * i, 4);
            pixel |= 0xff000000u;
            std::memcpy(row + 4 * i, &pixel, 4);
        }
    } else {
        for (size_t i = width; i-- > 0;) {
            const uint8_t r = row[3 * i], g = row[3 * i + 1], b = row[3 * i + 2];
            row[4 * i] = r;
            row[4 * i + 1] = g;
            row[4 * i + 2] = b;
            row[4 * i + 3] = 0xff;
        }
    }
}

// Every libpng call that can fail runs inside one of these two phases, whose frames hold
// nothing with a destructor: a failure jumps back to their setjmp and they return false.
bool readHeader(png_structp png, png_infop info, Header& out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        // Passes of an interlaced picture merge into the rows as they stand, so libpng adds the
        // alpha there; otherwise each row is widened as it arrives.
        if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        else out.addAlpha = true;
    }
    out.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Interlaced pictures come in passes over the same rows; libpng merges each into what is there.
bool readRows(png_structp png, const Header& h, uint8_t* pixels) {
    if (setjmp(png_jmpbuf(png))) return false;
    const size_t stride = static_cast<size_t>(h.width) * 4;
    for (int pass = 0; pass < h.passes; ++pass)
        for (png_uint_32 y = 0; y < h.height; ++y) {
            png_read_row(png, pixels + y * stride, nullptr);
            if (h.addAlpha) addOpaqueAlpha(pixels + y * stride, h.width);
        }
    return true;
}

struct ReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

bool decodePng(const uint8_t* bytes, size_t size, int& width, int& height, std::vector<uint8_t>& rgba,
               std::string& why, int* channels) {
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        why = "not a PNG file";
        return false;
    }
    // The shipped kinds of picture take the fast way; the rest, and any file it finds fault with,
    // go through libpng.
    if (decodeFastPng(bytes, size, width, height, rgba, channels)) return true;
    Source src{bytes, size};
    ReadGuard g;
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, onError, onWarning);
    if (g.png) g.info = png_create_info_struct(g.png);
    if (!g.info) {
        why = "out of memory";
        return false;
    }
    png_set_read_fn(g.png, &src, readSome);
    png_set_user_limits(g.png, kPngMaxSide, kPngMaxSide);
    png_set_chunk_malloc_max(g.png, kPngMaxChunkBytes);
    png_set_chunk_cache_max(g.png, kPngMaxCachedChunks);
    // Every chunk's CRC is checked; zlib's own checksum over the same picture data adds nothing
    // but an eighth of the decoding time.
    png_set_option(g.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);

    Header h;
    if (!readHeader(g.png, g.info, h)) {
        why = src.message;
        return false;
    }
    if (h.rowBytes != static_cast<size_t>(h.width) * (h.addAlpha ? 3 : 4)) {
        why = "unexpected row layout";
        return false;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(h.width) * 4 * h.height);
    if (!readRows(g.png, h, pixels.data())) {
        why = src.message;
        return false;
    }
    // What follows the picture data (text, the end marker) is not needed, so damage there costs nothing.
    width = static_cast<int>(h.width);
    height = static_cast<int>(h.height);
    rgba = std::move(pixels);
    if (channels) *channels = 4;
    return true;
}

bool imageSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
    // The signature, then the header chunk's length, type, width and height.
    if (bytes.size() < 24 || png_sig_cmp(bytes.data(), 0, 8) != 0 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    const auto be32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > kPngMaxSide || h > kPngMaxSide) return false;
    width = int(w);
    height = int(h);
    return true;
}

namespace {

// decodePng for the codec's entry points below, whose reason is optional.
bool decodeBytes(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint8_t>& pixels,
                 std::string* why, int* channels) {
    std::string reason;
    if (decodePng(bytes.data(), bytes.size(), width, height, pixels, reason, channels)) return true;
    if (why) *why = std::move(reason);
    return false;
}

}  // namespace

// The desktop's decodeImage: every picture goes through the reader above.
bool decodeImage(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string* why) {
    return decodeBytes(bytes, width, height, rgba, why, nullptr);
}

bool decodeImageKeepingRgb(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint8_t>& pixels,
                           int& channels, std::string* why) {
    return decodeBytes(bytes, width, height, pixels, why, &channels);
}

}  // namespace engine
