// A font file through stb_truetype, measured as the desktop's SDL_ttf measures (whole-pixel
// advances and kerning, line height and skip rounded up), so the shared line filling makes the
// same lines from it; characters the file lacks are drawn by a stand-in the back end gives.
#include "StbFontFace.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/Utf8.h"

namespace engine {

namespace {

// A font file's bytes and stb_truetype's view of them, shared by every size opened from it.
struct FontData {
    std::vector<uint8_t> bytes;
    stbtt_fontinfo info{};
};

std::shared_ptr<FontData> loadFont(const std::string& path, long index, std::string& error) {
    static auto* byFile = new std::map<std::pair<std::string, long>, std::weak_ptr<FontData>>();
    auto& slot = (*byFile)[{path, index}];
    if (auto kept = slot.lock()) return kept;
    auto data = std::make_shared<FontData>();
    if (!FileUtils::getInstance()->getDataFromFile(path, data->bytes) || data->bytes.empty()) {
        error = "cannot read the file";
        return nullptr;
    }
    const int offset = stbtt_GetFontOffsetForIndex(data->bytes.data(), int(index));
    if (offset < 0 || !stbtt_InitFont(&data->info, data->bytes.data(), offset)) {
        error = "not a TrueType font";
        return nullptr;
    }
    slot = data;
    return data;
}

long floorDiv64(long v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

class StbFace : public FontFace {
public:
    StbFace(std::shared_ptr<FontData> data, std::string path, int pixelSize, StbMissingGlyph missing)
        : data_(std::move(data)), path_(std::move(path)), pixelSize_(pixelSize), missing_(std::move(missing)) {
        const stbtt_fontinfo& info = data_->info;
        // FreeType scales by the em (pixels per em = the size), as SDL_ttf asks it to.
        const int unitsPerEm = ttUSHORT(info.data + info.head + 18);
        scale_ = float(pixelSize) / float(unitsPerEm > 0 ? unitsPerEm : 2048);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
        ascent_ = int(std::ceil(ascent * scale_));
        lineHeight_ = std::max(1, int(std::ceil((ascent - descent) * scale_)));
        lineSkip_ = std::max(1, int(std::ceil((ascent - descent + gap) * scale_)));
    }

    int lineSkip() const override { return lineSkip_; }
    int lineHeight() const override { return lineHeight_; }

    int width(const std::string& line) override {
        const Extent e = extent(line, line.size());
        return e.right - e.left;
    }

    std::size_t fittingCharacters(const std::string& line, int limit) override {
        // The longest leading run of whole characters whose drawing fits.
        std::size_t count = 0;
        for (std::size_t i = 0; i < line.size();) {
            uint32_t cp = 0;
            i += decodeUtf8(line, i, cp);
            const Extent e = extent(line, i);
            if (e.right - e.left > limit) break;
            ++count;
        }
        return count;
    }

    bool drawLine(const std::string& line, std::vector<uint8_t>& coverage, int& width, int& height) override {
        const Extent e = extent(line, line.size());
        width = std::max(1, e.right - e.left);
        height = lineHeight_;
        coverage.assign(static_cast<std::size_t>(width) * height, 0);
        walk(line, line.size(), [&](int pen, const Glyph& g) {
            for (int y = 0; y < g.h; ++y) {
                const int ty = g.top + y;
                if (ty < 0 || ty >= height) continue;
                for (int x = 0; x < g.w; ++x) {
                    const int tx = pen - e.left + g.left + x;
                    if (tx < 0 || tx >= width) continue;
                    uint8_t& d = coverage[static_cast<std::size_t>(ty) * width + tx];
                    d = std::max(d, g.coverage[static_cast<std::size_t>(y) * g.w + x]);
                }
            }
        });
        return true;
    }

private:
    struct Glyph {
        int index = 0;      // in the font file; 0: drawn by the browser
        int advance = 0;    // whole pixels, as a hinted FreeType advance
        int left = 0, top = 0, w = 0, h = 0;  // the coverage box from the pen and the line's top
        std::vector<uint8_t> coverage;
    };

    const Glyph& glyph(uint32_t cp) {
        auto it = glyphs_.find(cp);
        if (it != glyphs_.end()) return it->second;
        Glyph g;
        const stbtt_fontinfo& info = data_->info;
        g.index = stbtt_FindGlyphIndex(&info, int(cp));
        if (g.index != 0) {
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info, g.index, &advance, &bearing);
            // FreeType scales to 1/64 pixels, then hinting rounds to whole pixels: two roundings,
            // which a single one differs from where the scaled width ends in about half a pixel.
            const long advance64 = std::lround(advance * scale_ * 64.0);
            g.advance = int((advance64 + 32) >> 6);
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBox(&info, g.index, scale_, scale_, &x0, &y0, &x1, &y1);
            g.left = x0;
            g.top = ascent_ + y0;
            g.w = std::max(0, x1 - x0);
            g.h = std::max(0, y1 - y0);
            g.coverage.assign(static_cast<std::size_t>(g.w) * g.h, 0);
            if (g.w > 0 && g.h > 0)
                stbtt_MakeGlyphBitmap(&info, g.coverage.data(), g.w, g.h, g.w, scale_, scale_, g.index);
        } else if (cp != 0x20 && cp != 0x3000 && missing_) {
            // Not in the file: the back end's stand-in.
            g.w = std::max(1, pixelSize_ * 2);
            g.h = lineHeight_;
            g.coverage.assign(static_cast<std::size_t>(g.w) * g.h, 0);
            g.advance = std::max(0, missing_(cp, pixelSize_, ascent_, g.w, g.h, g.coverage.data()));
            if (reportedMissing_.insert(cp).second && reportedMissing_.size() <= 16)
                log("font: U+%04X is not in \"%s\"; drawn by the fallback", unsigned(cp), path_.c_str());
        } else {
            g.advance = cp == 0x20 ? pixelSize_ / 4 : pixelSize_;
        }
        return glyphs_.emplace(cp, std::move(g)).first->second;
    }

    // Calls visit(pen x, glyph) for each character of the first `bytes` of `line` in order. As
    // SDL_ttf (FreeType) places glyphs: whole-pixel advances, kerning in 1/64 pixels, each glyph
    // at the pixel its pen position falls in.
    template <class Visit>
    void walk(const std::string& line, std::size_t bytes, Visit visit) {
        long pen = 0;  // 1/64 pixels
        int previous = 0;
        for (std::size_t i = 0; i < bytes && i < line.size();) {
            uint32_t cp = 0;
            i += decodeUtf8(line, i, cp);
            const Glyph& g = glyph(cp);
            if (previous && g.index)
                pen += std::lround(stbtt_GetGlyphKernAdvance(&data_->info, previous, g.index) * scale_ * 64.0);
            visit(int(floorDiv64(pen)), g);
            pen += long(g.advance) * 64;
            previous = g.index;
        }
        end_ = int(floorDiv64(pen));
    }

    // The pixel columns the first `bytes` of `line` cover: from the leftmost ink (or the start) to
    // the last pen position or the rightmost ink, whichever is further.
    struct Extent {
        int left = 0, right = 0;
    };
    Extent extent(const std::string& line, std::size_t bytes) {
        Extent e;
        walk(line, bytes, [&](int pen, const Glyph& g) {
            if (g.w <= 0) return;
            e.left = std::min(e.left, pen + g.left);
            e.right = std::max(e.right, pen + g.left + g.w);
        });
        e.right = std::max(e.right, end_);
        return e;
    }

    std::shared_ptr<FontData> data_;
    std::string path_;
    int pixelSize_;
    StbMissingGlyph missing_;
    float scale_ = 1.f;
    int ascent_ = 0, lineHeight_ = 1, lineSkip_ = 1;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::set<uint32_t> reportedMissing_;
    int end_ = 0;  // the pen's pixel after the last walk
};

}  // namespace

std::unique_ptr<FontFace> openStbFontFace(const std::string& path, long index, int pixelSize, StbMissingGlyph missing,
                                           std::string& error) {
    std::shared_ptr<FontData> data = loadFont(path, index, error);
    if (!data) return nullptr;
    return std::make_unique<StbFace>(std::move(data), path, pixelSize, std::move(missing));
}

}  // namespace engine
