// Fonts in the browser: the shipped font file through stb_truetype, measured as the desktop's
// SDL_ttf measures (whole-pixel advances and kerning, line height and skip rounded up), and any
// character the file lacks drawn by the browser's own fonts on a 2D canvas.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "../FontFace.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

// Draws one character with the browser's sans-serif font at `px` pixels, its baseline `ascent`
// pixels from the top, into a box `width` x `height`; copies the glyph coverage into `out`
// (width * height bytes) and returns the advance in pixels (0 when nothing can be drawn).
EM_JS(int, velumine_browser_glyph, (int codePoint, int px, int ascent, int width, int height, uint8_t* out), {
    var canvas = Module.velumineGlyphCanvas;
    if (!canvas) {
        canvas = Module.velumineGlyphCanvas = document.createElement("canvas");
    }
    if (canvas.width < width) canvas.width = width;
    if (canvas.height < height) canvas.height = height;
    var g = canvas.getContext("2d", { willReadFrequently: true });
    if (!g) return 0;
    var ch = String.fromCodePoint(codePoint);
    g.font = px + "px sans-serif";
    var advance = Math.round(g.measureText(ch).width);
    if (!out) return advance;
    g.clearRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = "#fff";
    g.textBaseline = "alphabetic";
    g.fillText(ch, 0, ascent);
    var pixels = g.getImageData(0, 0, width, height).data;
    for (var i = 0; i < width * height; ++i) HEAPU8[out + i] = pixels[i * 4 + 3];
    return advance;
});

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

std::size_t decode(const std::string& s, std::size_t i, uint32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + len > s.size()) len = s.size() - i;
    cp = len == 1 ? b : (b & (0x7F >> len));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return len;
}

class WebFontFace : public FontFace {
public:
    WebFontFace(std::shared_ptr<FontData> data, int pixelSize) : data_(std::move(data)), pixelSize_(pixelSize) {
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
        int x = 0;
        walk(line, [&](uint32_t, int pen, const Glyph& g) { x = pen + g.advance; return true; });
        return x;
    }

    std::size_t fittingCharacters(const std::string& line, int limit) override {
        std::size_t count = 0;
        walk(line, [&](uint32_t, int pen, const Glyph& g) {
            if (pen + g.advance > limit) return false;
            ++count;
            return true;
        });
        return count;
    }

    bool drawLine(const std::string& line, std::vector<uint8_t>& coverage, int& width, int& height) override {
        width = std::max(1, this->width(line));
        height = lineHeight_;
        coverage.assign(static_cast<std::size_t>(width) * height, 0);
        walk(line, [&](uint32_t, int pen, const Glyph& g) {
            for (int y = 0; y < g.h; ++y) {
                const int ty = g.top + y;
                if (ty < 0 || ty >= height) continue;
                for (int x = 0; x < g.w; ++x) {
                    const int tx = pen + g.left + x;
                    if (tx < 0 || tx >= width) continue;
                    uint8_t& d = coverage[static_cast<std::size_t>(ty) * width + tx];
                    d = std::max(d, g.coverage[static_cast<std::size_t>(y) * g.w + x]);
                }
            }
            return true;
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
            g.advance = int(std::lround(advance * scale_));
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBox(&info, g.index, scale_, scale_, &x0, &y0, &x1, &y1);
            g.left = x0;
            g.top = ascent_ + y0;
            g.w = std::max(0, x1 - x0);
            g.h = std::max(0, y1 - y0);
            g.coverage.assign(static_cast<std::size_t>(g.w) * g.h, 0);
            if (g.w > 0 && g.h > 0)
                stbtt_MakeGlyphBitmap(&info, g.coverage.data(), g.w, g.h, g.w, scale_, scale_, g.index);
        } else if (cp != 0x20 && cp != 0x3000) {
            // Not in the shipped font: the browser's own.
            g.w = std::max(1, pixelSize_ * 2);
            g.h = lineHeight_;
            g.coverage.assign(static_cast<std::size_t>(g.w) * g.h, 0);
            g.advance = velumine_browser_glyph(int(cp), pixelSize_, ascent_, g.w, g.h, g.coverage.data());
            if (reportedMissing_.insert(cp).second && reportedMissing_.size() <= 16)
                log("font: U+%04X is not in the shipped font; drawn with the browser's", unsigned(cp));
        } else {
            g.advance = cp == 0x20 ? pixelSize_ / 4 : pixelSize_;
        }
        return glyphs_.emplace(cp, std::move(g)).first->second;
    }

    // Calls visit(code point, pen x, glyph) for each character of `line` in order, the pen moved
    // by whole-pixel advances and kerning; stops when visit returns false.
    template <class Visit>
    void walk(const std::string& line, Visit visit) {
        int pen = 0, previous = 0;
        for (std::size_t i = 0; i < line.size();) {
            uint32_t cp = 0;
            i += decode(line, i, cp);
            const Glyph& g = glyph(cp);
            if (previous && g.index)
                pen += int(std::lround(stbtt_GetGlyphKernAdvance(&data_->info, previous, g.index) * scale_));
            if (!visit(cp, pen, g)) return;
            pen += g.advance;
            previous = g.index;
        }
    }

    std::shared_ptr<FontData> data_;
    int pixelSize_;
    float scale_ = 1.f;
    int ascent_ = 0, lineHeight_ = 1, lineSkip_ = 1;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::set<uint32_t> reportedMissing_;
};

}  // namespace

std::unique_ptr<FontFace> openFontFace(const std::string& path, long index, int pixelSize, std::string& error) {
    std::shared_ptr<FontData> data = loadFont(path, index, error);
    if (!data) return nullptr;
    return std::make_unique<WebFontFace>(std::move(data), pixelSize);
}

// The browser has no font files of its own to open: the site ships the game's font as
// res/font/font.ttf (found by the search folders before this is asked), and characters it lacks
// come from the browser's fonts glyph by glyph.
SystemFont findSystemFont() { return {}; }

}  // namespace engine
