// The fast way for the shipped kinds of picture: every filter, size and chunk layout decodes to
// the pixels written; anything else, and any fault, is left to libpng, whose verdict stands.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "PngFiles.h"
#include "engine/render/Texture.h"
#include "render/ImageCodec.h"
#include "render/png/FastPng.h"

namespace {

using pngtest::Bytes;

void put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void putChunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

Bytes header(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, uint8_t interlace = 0) {
    Bytes d;
    put32(d, w);
    put32(d, h);
    d.insert(d.end(), {depth, colour, 0, 0, interlace});
    return d;
}

Bytes deflated(const Bytes& raw) {
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    compress2(out.data(), &n, raw.data(), uLong(raw.size()), 9);
    out.resize(n);
    return out;
}

// A PNG put together chunk by chunk: `raw` is the picture data before compression (a filter
// byte, then the row), `before` chunks go between the header and the data.
struct Chunk {
    const char* type;
    Bytes data;
};
Bytes assemble(const Bytes& ihdr, const Bytes& idat, const std::vector<Chunk>& before = {}) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    putChunk(out, "IHDR", ihdr);
    for (const Chunk& c : before) putChunk(out, c.type, c.data);
    putChunk(out, "IDAT", idat);
    putChunk(out, "IEND", {});
    return out;
}

// libpng's writer with one filter on every row (or its own choice) and the data cut into
// chunks of `chunkBytes`; `pixels` are the rows one after the other.
Bytes encode(int w, int h, int colour, int filters, size_t chunkBytes, const Bytes& pixels) {
    const size_t stride = size_t(w) * (colour == PNG_COLOR_TYPE_RGBA ? 4 : 3);
    pngtest::PngFile f;
    f.width = w;
    f.height = h;
    f.colour = colour;
    for (int y = 0; y < h; ++y) f.rows.emplace_back(pixels.begin() + y * stride, pixels.begin() + (y + 1) * stride);
    f.filters = filters;
    f.chunkBytes = chunkBytes;
    return pngtest::encode(f);
}

Bytes asRgba(const Bytes& pixels, bool alpha) {
    if (alpha) return pixels;
    Bytes out;
    for (size_t i = 0; i < pixels.size(); i += 3) out.insert(out.end(), {pixels[i], pixels[i + 1], pixels[i + 2], 255});
    return out;
}

// Pixels that make every filter's arithmetic wrap: noise, with smooth runs for the predictors.
Bytes somePixels(int w, int h, int channels, unsigned seed) {
    std::mt19937 random(seed);
    Bytes p(size_t(w) * h * channels);
    for (size_t i = 0; i < p.size(); ++i) p[i] = (i / channels) % 5 == 0 ? uint8_t(random()) : uint8_t(i * 7 + seed);
    return p;
}

TEST(FastPng, EveryFilterSizeAndChunkingDecodesToThePixelsWritten) {
    const struct {
        const char* name;
        int filters;
    } filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                   {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS}};
    const int sizes[][2] = {{1, 1}, {1, 6}, {5, 1}, {7, 3}, {33, 17}, {640, 4}};
    unsigned seed = 1;
    for (const auto& f : filters)
        for (const auto& size : sizes)
            for (int colour : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA})
                for (size_t chunkBytes : {size_t(8192), size_t(37)}) {
                    const bool alpha = colour == PNG_COLOR_TYPE_RGBA;
                    SCOPED_TRACE(std::string(f.name) + (alpha ? " rgba " : " rgb ") + std::to_string(size[0]) + "x" +
                                 std::to_string(size[1]) + " chunks of " + std::to_string(chunkBytes));
                    const Bytes pixels = somePixels(size[0], size[1], alpha ? 4 : 3, seed++);
                    const Bytes file = encode(size[0], size[1], colour, f.filters, chunkBytes, pixels);
                    int w = 0, h = 0;
                    Bytes rgba;
                    ASSERT_TRUE(engine::decodeFastPng(file.data(), file.size(), w, h, rgba));
                    EXPECT_EQ(w, size[0]);
                    EXPECT_EQ(h, size[1]);
                    EXPECT_EQ(rgba, asRgba(pixels, alpha));
                    // Asked to keep RGB, the rows come out as they were written, whatever kind.
                    Bytes kept;
                    int channels = 0;
                    ASSERT_TRUE(engine::decodeFastPng(file.data(), file.size(), w, h, kept, &channels));
                    EXPECT_EQ(channels, alpha ? 4 : 3);
                    EXPECT_EQ(kept, pixels);
                }
}

// What the fast way leaves to libpng: other kinds of picture, and files with something off.
// `decodes` says what libpng then makes of it, `want` (when not empty) the pixels it gives.
TEST(FastPng, OtherKindsAndFaultsAreLeftToLibpng) {
    const Bytes rows = {0, 10, 20, 30, 40, 50, 60, 2, 1, 1, 1, 2, 2, 2};  // 2 x 2 RGB: no filter, then up
    const Bytes want = {10, 20, 30, 255, 40, 50, 60, 255, 11, 21, 31, 255, 42, 52, 62, 255};
    const Bytes keyed = {10, 20, 30, 0, 40, 50, 60, 255, 11, 21, 31, 255, 42, 52, 62, 255};
    const Bytes rgb = header(2, 2, 8, 2);
    const Bytes data = deflated(rows);
    Bytes badFilter = rows;
    badFilter[7] = 5;
    Bytes surplus = rows;
    surplus.push_back(0);
    Bytes badAdler = data;
    badAdler.back() ^= 1;
    Bytes trailing = data;
    trailing.push_back(0);
    Bytes badCrc = assemble(rgb, data);
    badCrc[8 + 25 + 8] ^= 0x10;  // the first byte of the picture data
    Bytes cut = assemble(rgb, data);
    cut.resize(8 + 25 + 12);
    const struct {
        const char* name;
        Bytes file;
        bool decodes;
        Bytes want;
    } cases[] = {
        {"a palette", assemble(header(2, 2, 8, 3), deflated(Bytes(6, 0)), {{"PLTE", {1, 2, 3}}}), true,
         {1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255}},
        {"grey", assemble(header(2, 2, 8, 0), deflated({0, 1, 2, 0, 3, 4})), true,
         {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255}},
        {"16-bit channels", assemble(header(1, 1, 16, 2), deflated({0, 1, 9, 2, 9, 3, 9})), true, {1, 2, 3, 255}},
        {"interlaced", assemble(header(1, 1, 8, 2, 1), deflated({0, 1, 2, 3})), true, {1, 2, 3, 255}},
        {"a transparency key", assemble(rgb, data, {{"tRNS", {0, 10, 0, 20, 0, 30}}}), true, keyed},
        {"a suggested palette", assemble(rgb, data, {{"PLTE", {1, 2, 3}}}), true, want},
        {"an unknown critical chunk", assemble(rgb, data, {{"ZZZZ", {1}}}), false, {}},
        {"a bad checksum on the picture data", badCrc, false, {}},
        {"a filter that does not exist", assemble(rgb, deflated(badFilter)), false, {}},
        {"a row too few", assemble(rgb, deflated(Bytes(rows.begin(), rows.begin() + 7))), false, {}},
        {"cut inside the picture data", cut, false, {}},
        // libpng reads no further than the rows, and checks the chunks' checksums, not zlib's.
        {"a byte too many", assemble(rgb, deflated(surplus)), true, want},
        {"bytes after the compressed stream", assemble(rgb, trailing), true, want},
        {"a bad checksum inside the compressed stream", assemble(rgb, badAdler), true, want},
    };
    const Bytes good = assemble(rgb, data);
    int w = 0, h = 0;
    Bytes rgba;
    ASSERT_TRUE(engine::decodeFastPng(good.data(), good.size(), w, h, rgba)) << "the fixture itself is taken";
    EXPECT_EQ(rgba, want);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w = 7, h = 8;
        rgba = {1};
        EXPECT_FALSE(engine::decodeFastPng(c.file.data(), c.file.size(), w, h, rgba));
        EXPECT_EQ(w, 7);  // untouched
        EXPECT_EQ(h, 8);
        EXPECT_EQ(rgba, Bytes{1});
        std::string why;
        EXPECT_EQ(engine::decodeImage(c.file, w, h, rgba, &why), c.decodes) << why;
        if (c.decodes) EXPECT_EQ(rgba, c.want);
        // What libpng decodes comes as RGBA even where RGB may be kept.
        int channels = 0;
        Bytes kept;
        EXPECT_EQ(engine::decodeImageKeepingRgb(c.file, w, h, kept, channels), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(channels, 4);
            EXPECT_EQ(kept, c.want);
        }
    }
}

// Ancillary chunks before the data carry nothing the pixels need; past libpng's limits on them
// the file goes to libpng.
TEST(FastPng, AncillaryChunksAreSkippedWithinLibpngsLimits) {
    const Bytes rows = {0, 1, 2, 3, 4};  // 1 x 1 RGBA
    const Bytes ihdr = header(1, 1, 8, 6);
    std::vector<Chunk> few = {{"tEXt", {'a', 0, 'b'}}, {"gAMA", {0, 0, 0xb1, 0x8f}}, {"zzZz", Bytes(100, 1)}};
    std::vector<Chunk> many(65, Chunk{"tEXt", {'k', 0, 'v'}});
    std::vector<Chunk> large = {{"tEXt", Bytes((1u << 20) + 1, 'x')}};
    int w = 0, h = 0;
    Bytes rgba;
    const Bytes withFew = assemble(ihdr, deflated(rows), few);
    ASSERT_TRUE(engine::decodeFastPng(withFew.data(), withFew.size(), w, h, rgba));
    EXPECT_EQ(rgba, (Bytes{1, 2, 3, 4}));
    for (const auto* chunks : {&many, &large}) {
        const Bytes file = assemble(ihdr, deflated(rows), *chunks);
        EXPECT_FALSE(engine::decodeFastPng(file.data(), file.size(), w, h, rgba));
    }
}

}  // namespace
