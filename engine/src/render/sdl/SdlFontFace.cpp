// Fonts on the desktop through SDL2_ttf (FreeType underneath).
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../FontFace.h"
#include "engine/platform/MappedFile.h"

namespace engine {

namespace {

// SDL_ttf is started once for the process and never stopped, like the fonts kept open on it.
bool ttfReady(std::string& error) {
    static const bool ready = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ready) error = std::string("SDL_ttf cannot start: ") + TTF_GetError();
    return ready;
}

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
    SdlFontFace(TTF_Font* font, FontBytes bytes) : font_(font), bytes_(std::move(bytes)) {}
    ~SdlFontFace() override { TTF_CloseFont(font_); }
    SdlFontFace(const SdlFontFace&) = delete;
    SdlFontFace& operator=(const SdlFontFace&) = delete;

    int lineSkip() const override { return TTF_FontLineSkip(font_); }
    int lineHeight() const override { return TTF_FontHeight(font_); }

    int width(const std::string& line) override {
        int w = 0, h = 0;
        if (line.empty() || TTF_SizeUTF8(font_, line.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    std::size_t fittingCharacters(const std::string& line, int limit) override {
        int extent = 0, count = 0;
        if (TTF_MeasureUTF8(font_, line.c_str(), limit, &extent, &count) != 0) return 0;
        return static_cast<std::size_t>(std::max(count, 0));
    }

    bool drawLine(const std::string& line, std::vector<uint8_t>& coverage, int& width, int& height) override {
        SDL_Surface* drawn = TTF_RenderUTF8_Blended(font_, line.c_str(), SDL_Color{255, 255, 255, 255});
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

private:
    TTF_Font* font_;
    FontBytes bytes_;  // what font_ reads its glyphs from; outlives it
};

}  // namespace

std::unique_ptr<FontFace> openFontFace(const std::string& path, long index, int pixelSize, std::string& error) {
    if (!ttfReady(error)) return nullptr;
    FontBytes bytes = fontBytes(path, error);
    if (!bytes) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    TTF_Font* font = rw ? TTF_OpenFontIndexRW(rw, 1, pixelSize, index) : nullptr;
    if (!font) {
        error = TTF_GetError();
        return nullptr;
    }
    return std::make_unique<SdlFontFace>(font, std::move(bytes));
}

}  // namespace engine
