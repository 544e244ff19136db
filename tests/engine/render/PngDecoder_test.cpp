// The picture decoder against formats the content tools may write and against damaged files: a
// damaged picture must fail at once, never hang, never read past its bytes.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PngFiles.h"
#include "engine/render/Texture.h"
#include "render/ImageCodec.h"

namespace {

using pngtest::Bytes;

// Encodes `rows` (already in the file's pixel layout) with libpng's writer.
Bytes encode(int width, int height, int colour, int depth, bool interlaced, const std::vector<Bytes>& rows,
             const std::vector<png_color>& palette = {}, const Bytes& trns = {},
             const png_color_16* trnsColour = nullptr) {
    // The braces fill PngFile by position, so this order must follow its fields. `filters` and
    // `chunkBytes` are left off and keep -1 and 0, which leaves the filter choice and the data
    // chunk size to libpng.
    return pngtest::encode({width, height, colour, depth, interlaced, rows, palette, trns, trnsColour});
}

struct FormatCase {
    const char* name;
    Bytes file;
    Bytes wantRgba;  // 2 x 2 pixels, R G B A each
};

// Each case pairs an encoded file with the pixels it must give. Where the file carries no
// transparency the expected alpha is 255, and a fully transparent pixel still keeps its colour, as
// the blue with alpha 0 in the 1-bit palette case shows.
std::vector<FormatCase> formatCases() {
    // Index 0 is red and 1 is blue. The 1-bit rows pack pixels from the top bit down: 0x40 starts
    // with bits 0 1, so red then blue, and 0x80 starts with 1 0.
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 0, 255}};
    // The grey level is the last of the five fields, after the palette index, red, green and blue.
    // The encoder gets a pointer to this, so it must outlive the calls below.
    const png_color_16 keyGrey = {0, 0, 0, 0, 0x80};
    // Low depths are stretched to the full range: a 2-bit sample is multiplied by 85, so 0x1b (0 1
    // 2 3, of which a row of two uses 0 1) gives 0 and 85. The 16-bit samples come down to their
    // high byte: 0xabcd gives 0xab.
    return {
        {"rgba 8",
         encode(2, 2, PNG_COLOR_TYPE_RGBA, 8, false, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"rgb 8, opaque",
         encode(2, 2, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
        {"rgb 8, opaque, interlaced",
         encode(2, 2, PNG_COLOR_TYPE_RGB, 8, true, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
        {"palette 8, opaque",
         encode(2, 2, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1}, {1, 0}}, palette),
         {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255}},
        {"palette 1-bit with transparency",
         encode(2, 2, PNG_COLOR_TYPE_PALETTE, 1, false, {{0x40}, {0x80}}, palette, {255, 0}),
         {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 0, 255}},
        {"grey 2-bit",
         encode(2, 2, PNG_COLOR_TYPE_GRAY, 2, false, {{0x1b}, {0xe4}}),  // 0 1 / 3 2
         {0, 0, 0, 255, 85, 85, 85, 255, 255, 255, 255, 255, 170, 170, 170, 255}},
        {"grey 8 with a transparent key",
         encode(2, 2, PNG_COLOR_TYPE_GRAY, 8, false, {{0x80, 0x10}, {0x10, 0x80}}, {}, {}, &keyGrey),
         {128, 128, 128, 0, 16, 16, 16, 255, 16, 16, 16, 255, 128, 128, 128, 0}},
        {"grey-alpha 16, interlaced",
         encode(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 16, true,
                {{0x12, 0x34, 0xff, 0xff, 0xab, 0xcd, 0x80, 0x00}, {0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0x40, 0x00}}),
         {0x12, 0x12, 0x12, 0xff, 0xab, 0xab, 0xab, 0x80, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x40}},
    };
}

TEST(PngDecoder, EveryFormatDecodesToStraightRgba) {
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        Bytes rgba;
        std::string why;
        ASSERT_TRUE(engine::decodeImage(c.file, w, h, rgba, &why)) << why;
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(rgba, c.wantRgba);
    }
}

// A file that cannot be opened gives an empty result, not an error, so it is the callers' checks
// that notice a missing picture.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every shipped picture, opaque ones widened to RGBA row by row, decodes to the pixels SDL2_image
// gives for it.
TEST(PngDecoder, ShippedPicturesDecodeAsSdlImageDecodesThem) {
    int opaque = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(VELUMINE_SOURCE_DIR) + "/res")) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        int w = 0, h = 0;
        Bytes ours;
        ASSERT_TRUE(engine::decodeImage(readFile(entry.path().string()), w, h, ours));
        SDL_Surface* loaded = IMG_Load(entry.path().string().c_str());
        ASSERT_TRUE(loaded) << IMG_GetError();
        // Asked before the conversion, because the RGBA32 copy has an alpha channel whatever the
        // source had.
        opaque += !SDL_ISPIXELFORMAT_ALPHA(loaded->format->format);
        // RGBA32 names the byte order in memory, R first on either endianness, which is what lets
        // the rows be compared as raw bytes.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_TRUE(rgba);
        ASSERT_EQ(w, rgba->w);
        ASSERT_EQ(h, rgba->h);
        bool same = true;
        // Compared row by row because the surface's pitch may be larger than width x 4, while the
        // decoder's rows are packed with no gap.
        for (int y = 0; y < h && same; ++y)
            same = std::memcmp(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, ours.data() + size_t(y) * w * 4,
                               size_t(w) * 4) == 0;
        SDL_FreeSurface(rgba);
        EXPECT_TRUE(same);
    }
    EXPECT_GT(opaque, 5) << "the backgrounds are opaque RGB pictures";
}

// Reads a big-endian number, as PNG stores them: 00 00 01 02 gives 258. The caller must make sure
// that four bytes exist from `at`. Each byte is widened before its shift, so a top byte of 0x80 or
// more does not overflow a signed int.
uint32_t be32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Chunk {
    size_t at;  // offset of its length field
    // Counts the chunk's data alone, without the 12 bytes of length, type and checksum around it.
    uint32_t length;
    std::string type;
};

std::vector<Chunk> chunksOf(const Bytes& file) {
    std::vector<Chunk> chunks;
    // Starts after the 8-byte signature and needs 12 bytes left, so the length and type can be
    // read. A first chunk with 13 bytes of data puts the next one at 8 + 12 + 13 = 33.
    for (size_t at = 8; at + 12 <= file.size();) {
        Chunk c{at, be32(file, at), std::string(file.begin() + at + 4, file.begin() + at + 8)};
        chunks.push_back(c);
        at += 12 + c.length;
    }
    return chunks;
}

// Every bit of every chunk's length field flipped, in the shipped pictures that once hung the game:
// a length that runs past the end of the file before the picture is complete is an error.
TEST(PngDecoder, ChunkLengthsPastTheEndFailInsteadOfHanging) {
    for (const char* name : {"btn_restart_pressed.png", "btn_close_pressed.png"}) {
        SCOPED_TRACE(name);
        const Bytes good = readFile(std::string(VELUMINE_SOURCE_DIR) + "/res/" + name);
        ASSERT_FALSE(good.empty());
        int w0 = 0, h0 = 0;
        Bytes want;
        ASSERT_TRUE(engine::decodeImage(good, w0, h0, want));
        const std::vector<Chunk> chunks = chunksOf(good);
        ASSERT_GE(chunks.size(), 3u);
        // Index of the last IDAT chunk. Up to it a broken length leaves the picture incomplete;
        // after it the pixels have all been read, so the decoder may still succeed.
        size_t lastData = 0;
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].type == "IDAT") lastData = i;
        int failed = 0;
        for (size_t i = 0; i < chunks.size(); ++i) {
            for (int bit = 0; bit < 32; ++bit) {
                Bytes bad = good;
                // Bit 0 is the lowest bit of the number and so sits in the last of its four bytes.
                // Bit 10 lands in byte `at + 2` with mask 4 and changes the length by 1024.
                bad[chunks[i].at + 3 - bit / 8] ^= uint8_t(1u << (bit % 8));
                const uint32_t length = be32(bad, chunks[i].at);
                int w = 0, h = 0;
                Bytes rgba;
                std::string why;
                const bool ok = engine::decodeImage(bad, w, h, rgba, &why);
                failed += !ok;
                // Added up in 64 bits, since a flipped high bit gives lengths of 2 GB and more
                // that could wrap a 32-bit sum. A chunk ending exactly at the file's end is not
                // past it.
                const bool pastTheEnd = chunks[i].at + 12 + uint64_t(length) > bad.size();
                if (i <= lastData && pastTheEnd) {
                    EXPECT_FALSE(ok) << chunks[i].type << " length " << length;
                }
                if (ok) {  // a damage after the picture data changes nothing
                    EXPECT_EQ(w, w0);
                    EXPECT_EQ(h, h0);
                } else {
                    EXPECT_FALSE(why.empty());
                }
            }
        }
        EXPECT_GT(failed, 0);
    }
}

// The size a header claims, read without decoding (while the decoding runs on a worker).
TEST(PngDecoder, TheHeaderTellsThePicturesSize) {
    // Three rows of 7 pixels at 3 bytes each, hence 21 bytes a row.
    const Bytes good = encode(7, 3, PNG_COLOR_TYPE_RGB, 8, false, std::vector<Bytes>(3, Bytes(21, 1)));
    Bytes other = good;
    // Offset 12 is the first letter of the chunk type, after the 8-byte signature and the 4-byte
    // length.
    other[12] = 'X';  // the first chunk is not the header
    Bytes huge = good;
    // The width occupies bytes 16 to 19, highest first, so 7 becomes 0x10000007.
    huge[16] = 0x10;  // 268 million pixels wide
    // The height ends at byte 23, so 24 bytes are the least that tell the size and 23 are one too
    // few.
    const struct {
        const char* name;
        Bytes bytes;
        bool told;
    } cases[] = {
        {"a picture", good, true},
        {"its header alone", Bytes(good.begin(), good.begin() + 24), true},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 23), false},
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, false},
        {"another chunk first", other, false},
        {"wider than any picture", huge, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A picture cannot have these values, so they show that a refused header leaves both
        // outputs as they were.
        int w = -1, h = -1;
        EXPECT_EQ(engine::imageSize(c.bytes, w, h), c.told);
        EXPECT_EQ(w, c.told ? 7 : -1);
        EXPECT_EQ(h, c.told ? 3 : -1);
    }
}

TEST(PngDecoder, DamagedFilesFailWithAReason) {
    const Bytes good = readFile(std::string(VELUMINE_SOURCE_DIR) + "/res/btn_restart_pressed.png");
    // The cuts below take iterators up to 20 bytes into this file, which would be invalid on an
    // empty or very short one.
    ASSERT_GT(good.size(), 100u);
    // A well-formed file, so its width is the only thing the decoder can refuse it for.
    const Bytes wide = encode(5000, 1, PNG_COLOR_TYPE_GRAY, 8, false, {Bytes(5000, 7)});
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 20)},
        {"cut halfway", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"wider than any picture", wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 5, h = 6;
        // Starts with a byte in it, so that a decoder which clears or resizes its output before
        // failing is caught.
        Bytes rgba = {1};
        std::string why;
        EXPECT_FALSE(engine::decodeImage(c.bytes, w, h, rgba, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(w, 5);  // untouched on failure
        EXPECT_EQ(h, 6);
        EXPECT_EQ(rgba, Bytes{1});
    }
}

}  // namespace
