#include "FastPng.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PngDecoder.h"

namespace engine {

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct Chunk {
    const uint8_t* type;  // 4 bytes, followed by the data
    const uint8_t* data;
    uint32_t length;
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
    bool critical() const { return (type[0] & 0x20) == 0; }
};

// The chunk at `at`, with its checksum checked when `check`; false when it is cut short, its
// length or type is not a PNG's, or the checksum is wrong.
bool chunkAt(const uint8_t* bytes, size_t size, size_t at, bool check, Chunk& out) {
    if (size - at < 12) return false;
    const uint32_t length = be32(bytes + at);
    if (length > 0x7fffffffu || length > size - at - 12) return false;
    const uint8_t* type = bytes + at + 4;
    for (int i = 0; i < 4; ++i)
        if (!isLetter(type[i])) return false;
    if (check && libdeflate_crc32(0, type, size_t(length) + 4) != be32(type + 4 + length)) return false;
    out = {type, type + 4, length};
    return true;
}

// Without branches: which neighbour wins follows the picture, and a mispredicted branch a byte
// cost more than the arithmetic.
uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return uint8_t((pa <= pb && pa <= pc) ? a : bc);
}

// Undoes a row's filter in place. `prev` is the row above, already unfiltered (zeros for the
// first); `bpp` bytes to a pixel, `n` bytes to the row.
template <int bpp>
bool unfilter(uint8_t filter, uint8_t* __restrict row, const uint8_t* __restrict prev, size_t n) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2: {
        // The filter most rows of the backgrounds use, sixteen bytes at a time.
        using Bytes16 = uint8_t __attribute__((vector_size(16)));
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            Bytes16 a, b;
            std::memcpy(&a, row + i, 16);
            std::memcpy(&b, prev + i, 16);
            a += b;
            std::memcpy(row + i, &a, 16);
        }
        for (; i < n; ++i) row[i] = uint8_t(row[i] + prev[i]);
        return true;
    }
    case 3:
        for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + ((row[i - bpp] + prev[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + prev[i]);
        for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + paeth(row[i - bpp], prev[i], prev[i - bpp]));
        return true;
    default:
        return false;  // libpng names the fault
    }
}

// Unfilters the `height` rows of `stride` bytes (a filter byte, then the pixels) at `raw`.
template <int bpp>
bool unfilterAll(uint8_t* raw, size_t stride, uint32_t height) {
    const size_t n = stride - 1;
    std::unique_ptr<uint8_t[]> zeros(new uint8_t[n]());
    const uint8_t* prev = zeros.get();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = raw + y * stride;
        if (!unfilter<bpp>(row[0], row + 1, prev, n)) return false;
        prev = row + 1;
    }
    return true;
}

// An RGB row to RGBA at or before it in the same buffer, front to back. A pixel is loaded with
// the byte after it (read before anything is stored over it), all but the last, whose row may
// end the buffer.
void widenRow(const uint8_t* from, uint8_t* to, uint32_t width) {
    for (uint32_t x = 0; x + 1 < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, from + 3 * x, 4);
        if constexpr (std::endian::native == std::endian::little) {
            pixel |= 0xff000000u;
        } else {
            pixel |= 0xffu;
        }
        std::memcpy(to + 4 * x, &pixel, 4);
    }
    const size_t last = width - 1;
    const uint8_t r = from[3 * last], g = from[3 * last + 1], b = from[3 * last + 2];
    to[4 * last] = r;
    to[4 * last + 1] = g;
    to[4 * last + 2] = b;
    to[4 * last + 3] = 0xff;
}

}  // namespace

bool decodeFastPng(const uint8_t* bytes, size_t size, int& width, int& height, std::vector<uint8_t>& rgba,
                   int* channels) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return false;
    Chunk header;
    if (!chunkAt(bytes, size, 8, true, header) || !header.is("IHDR") || header.length != 13) return false;
    const uint32_t w = be32(header.data), h = be32(header.data + 4);
    const uint8_t depth = header.data[8], colour = header.data[9];
    if (w == 0 || h == 0 || w > kPngMaxSide || h > kPngMaxSide || depth != 8 || (colour != 2 && colour != 6) ||
        header.data[10] != 0 || header.data[11] != 0 || header.data[12] != 0)
        return false;

    // Up to the picture data: ancillary chunks say nothing the pixels need, except a transparency
    // key; any other critical chunk (a suggested palette) and anything libpng would refuse or
    // cap go to libpng.
    size_t at = 8 + 12 + 13;
    Chunk chunk;
    unsigned ancillary = 0;
    for (;;) {
        if (!chunkAt(bytes, size, at, false, chunk)) return false;
        if (chunk.is("IDAT")) break;
        if (chunk.critical() || chunk.is("tRNS") || chunk.length > kPngMaxChunkBytes ||
            ++ancillary > kPngMaxCachedChunks)
            return false;
        at += 12 + size_t(chunk.length);
    }
    // The picture data: one run of IDAT chunks, each checked, joined when there are several.
    std::vector<uint8_t> joined;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (int count = 0; at < size && chunkAt(bytes, size, at, false, chunk) && chunk.is("IDAT"); ++count) {
        if (!chunkAt(bytes, size, at, true, chunk)) return false;
        if (count == 0) {
            data = chunk.data;
        } else {
            if (count == 1) joined.assign(data, data + dataSize);
            joined.insert(joined.end(), chunk.data, chunk.data + chunk.length);
            data = joined.data();
        }
        dataSize += chunk.length;
        at += 12 + size_t(chunk.length);
    }

    const int bpp = colour == 6 ? 4 : 3;
    const bool widen = bpp == 3 && !channels;  // RGB made RGBA
    const int outBpp = widen ? 4 : bpp;
    const size_t stride = 1 + size_t(w) * bpp;
    const size_t rawSize = stride * h, outSize = size_t(w) * outBpp * h;
    // Rows kept as they are (RGBA, or RGB when asked for) are a byte longer raw than decoded:
    // inflated at the front, each row moves back. Widened rows are shorter raw: inflated at the
    // back, each row is widened towards the front. Either way a row is written only over bytes
    // already read (the rows' offsets never cross).
    std::vector<uint8_t> pixels(std::max(rawSize, outSize));
    uint8_t* raw = pixels.data() + (pixels.size() - rawSize) * widen;
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    std::unique_ptr<libdeflate_decompressor, Free> inflater(libdeflate_alloc_decompressor());
    size_t used = 0;
    // The exact size or nothing: short or surplus data, and a stream that ends before the data
    // does, are libpng's to judge.
    if (!inflater || libdeflate_zlib_decompress_ex(inflater.get(), data, dataSize, raw, rawSize, &used, nullptr) !=
                         LIBDEFLATE_SUCCESS ||
        used != dataSize)
        return false;

    uint8_t* out = pixels.data();
    if (!(bpp == 4 ? unfilterAll<4>(raw, stride, h) : unfilterAll<3>(raw, stride, h))) return false;
    const size_t outRow = size_t(w) * outBpp;
    for (uint32_t y = 0; y < h; ++y) {
        if (widen) widenRow(raw + y * stride + 1, out + y * outRow, w);
        else std::memmove(out + y * outRow, raw + y * stride + 1, outRow);
    }
    pixels.resize(outSize);
    width = int(w);
    height = int(h);
    rgba = std::move(pixels);
    if (channels) *channels = outBpp;
    return true;
}

}  // namespace engine
