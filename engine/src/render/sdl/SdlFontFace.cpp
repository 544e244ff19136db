// Fonts on the desktop through SDL2_ttf (FreeType underneath).
#include <SDL.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "../FontFace.h"
#include "../FontTables.h"
#include "SdlTtf.h"
#include "engine/platform/MappedFile.h"
#include "engine/platform/Utf8.h"

namespace engine {

namespace {

using FontBytes = std::shared_ptr<const MappedFile>;

// A font file's bytes, mapped once and shared by every size opened from it while any is open.
// FreeType reads a font from a file with a seek and a read per glyph it loads; from memory a
// glyph costs no system call. Mapped rather than read: a Chinese font is megabytes, of which a
// screen's text touches a few pages.
FontBytes fontBytes(const std::string& path, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<const MappedFile>> kept;
    std::lock_guard<std::mutex> lock(mutex);
    if (FontBytes bytes = kept[path].lock()) return bytes;
    FontBytes bytes = MappedFile::open(path, error);
    if (bytes) kept[path] = bytes;
    return bytes;
}

class SdlFontFace : public FontFace {
public:
    SdlFontFace(const SdlTtf& ttf, TTF_Font* font, FontBytes bytes, bool substitutes)
        : ttf_(ttf), font_(font), bytes_(std::move(bytes)), substitutes_(substitutes) {}
    ~SdlFontFace() override { ttf_.closeFont(font_); }
    SdlFontFace(const SdlFontFace&) = delete;
    SdlFontFace& operator=(const SdlFontFace&) = delete;

    int lineSkip() const override { return ttf_.fontLineSkip(font_); }
    int lineHeight() const override { return ttf_.fontHeight(font_); }

    int width(const std::string& line) override {
        int w = 0, h = 0;
        if (line.empty() || ttf_.sizeUTF8(font_, line.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    std::size_t fittingCharacters(const std::string& line, int limit) override {
        int extent = 0, count = 0;
        if (ttf_.measureUTF8(font_, line.c_str(), limit, &extent, &count) != 0) return 0;
        return static_cast<std::size_t>(std::max(count, 0));
    }

    bool drawLine(const std::string& line, std::vector<uint8_t>& coverage, int& width, int& height) override {
        SDL_Surface* drawn = ttf_.renderUTF8Blended(font_, line.c_str(), SDL_Color{255, 255, 255, 255});
        if (!drawn) return false;
        SDL_Surface* argb = drawn->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? drawn
                                : SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!argb) {
            SDL_FreeSurface(drawn);
            return false;
        }
        width = argb->w;
        height = argb->h;
        coverage.resize(static_cast<std::size_t>(width) * height);
        SDL_LockSurface(argb);
        for (int y = 0; y < height; ++y) {
            const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
            uint8_t* dst = coverage.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) dst[x] = uint8_t(src[x] >> 24);
        }
        SDL_UnlockSurface(argb);
        if (argb != drawn) SDL_FreeSurface(argb);
        SDL_FreeSurface(drawn);
        return true;
    }

    // SDL_ttf draws a line's glyphs into one picture by OR-ing their coverage, each where the
    // line's layout puts it, and a line is as wide as its ink or its pen's end, whichever reaches
    // further. Where every glyph's ink stays between its pen position and its advance, a line
    // ends where its pen does: a longer line is then as wide as its start, less the start's last
    // character, plus that character and the ones added measured together (so that the pair
    // across the join keeps its kerning), and its drawing is the start's with the drawing of
    // that character and the added ones OR-ed over it where the character stands. Characters
    // whose ink reaches outside their advance (an italic overhang, a mark), and fonts whose
    // glyphs change with their neighbours (ligatures), have the line measured and drawn whole.
    int widthOfLonger(const std::string& start, int startWidth, const std::string& line) override {
        const std::size_t last = lastCharacter(start);
        if (!growsFrom(line, start) || !addsUp(line)) return width(line);
        const int at = startWidth - width(start.substr(last));
        return at < 0 ? width(line) : at + width(line.substr(last));
    }

    bool drawLongerLine(const std::string& start, const std::vector<uint8_t>& startCoverage, int startWidth,
                        int startHeight, const std::string& line, std::vector<uint8_t>& coverage, int& width,
                        int& height) override {
        if (!growsFrom(line, start) || !addsUp(line) || startHeight != lineHeight() ||
            startCoverage.size() != std::size_t(startWidth) * startHeight)
            return drawLine(line, coverage, width, height);
        const std::size_t last = lastCharacter(start);
        const int at = startWidth - this->width(start.substr(last));
        std::vector<uint8_t> tailCoverage;
        int tw = 0, th = 0;
        if (at < 0 || !drawLine(line.substr(last), tailCoverage, tw, th) || th != startHeight || at + tw < startWidth)
            return drawLine(line, coverage, width, height);
        width = at + tw;
        height = startHeight;
        coverage.assign(static_cast<std::size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = coverage.data() + static_cast<std::size_t>(y) * width;
            std::memcpy(row, startCoverage.data() + static_cast<std::size_t>(y) * startWidth, std::size_t(startWidth));
            const uint8_t* add = tailCoverage.data() + static_cast<std::size_t>(y) * tw;
            for (int x = 0; x < tw; ++x) row[at + x] |= add[x];
        }
        return true;
    }

private:
    static std::size_t lastCharacter(const std::string& s) {
        std::size_t i = s.size();
        while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
        return i > 0 ? i - 1 : 0;
    }
    // Whether every glyph of `line` keeps its ink between its pen position and its advance
    // (asked of the font once per character), and the font draws each character with a glyph
    // of its own, whatever its neighbours.
    bool addsUp(const std::string& line) {
        if (substitutes_) return false;
        for (std::size_t i = 0; i < line.size();) {
            uint32_t cp = 0;
            i += decodeUtf8(line, i, cp);
            auto known = insideAdvance_.find(cp);
            if (known == insideAdvance_.end()) {
                int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
                const bool inside = ttf_.glyphMetrics32(font_, cp, &minx, &maxx, &miny, &maxy, &advance) == 0 &&
                                    minx >= 0 && maxx <= advance;
                known = insideAdvance_.emplace(cp, inside).first;
            }
            if (!known->second) return false;
        }
        return true;
    }

    const SdlTtf& ttf_;
    TTF_Font* font_;
    FontBytes bytes_;  // what font_ reads its glyphs from; outlives it
    bool substitutes_;  // see substitutesGlyphs
    std::unordered_map<uint32_t, bool> insideAdvance_;
};

}  // namespace

std::unique_ptr<FontFace> openFontFace(const std::string& path, long index, int pixelSize, std::string& error) {
    const SdlTtf* ttf = sdlTtf(error);
    if (!ttf) return nullptr;
    FontBytes bytes = fontBytes(path, error);
    if (!bytes) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    TTF_Font* font = rw ? ttf->openFontIndexRW(rw, 1, pixelSize, index) : nullptr;
    if (!font) {
        error = SDL_GetError();
        return nullptr;
    }
    const bool substitutes = substitutesGlyphs(bytes->data(), bytes->size(), index);
    return std::make_unique<SdlFontFace>(*ttf, font, std::move(bytes), substitutes);
}

}  // namespace engine
