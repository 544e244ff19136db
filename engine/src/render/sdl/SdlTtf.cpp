#include "SdlTtf.h"

#include <atomic>

#include "engine/platform/RuntimeLibrary.h"

namespace engine {

namespace {

struct Loaded {
    SdlTtf ttf;
    bool ok = false;
    std::string error;
};

Loaded load() {
    Loaded l;
    const RuntimeLibrary lib = RuntimeLibrary::open("libSDL2_ttf-2.0.so.0", l.error);
    decltype(&::TTF_Init) init = nullptr;
    decltype(&::TTF_WasInit) wasInit = nullptr;
    SdlTtf& t = l.ttf;
    const bool all = lib && lib.find(init, "TTF_Init") && lib.find(wasInit, "TTF_WasInit") &&
                     lib.find(t.openFontIndexRW, "TTF_OpenFontIndexRW") && lib.find(t.closeFont, "TTF_CloseFont") &&
                     lib.find(t.fontHeight, "TTF_FontHeight") && lib.find(t.fontLineSkip, "TTF_FontLineSkip") &&
                     lib.find(t.sizeUTF8, "TTF_SizeUTF8") && lib.find(t.measureUTF8, "TTF_MeasureUTF8") &&
                     lib.find(t.renderUTF8Blended, "TTF_RenderUTF8_Blended") &&
                     lib.find(t.glyphMetrics32, "TTF_GlyphMetrics32");
    if (!all) {
        l.error = "SDL_ttf cannot be loaded (" + (l.error.empty() ? std::string("a function is missing") : l.error) + ")";
        return l;
    }
    // Started once for the process and never stopped, like the fonts kept open on it.
    if (wasInit() <= 0 && init() != 0) {
        l.error = std::string("SDL_ttf cannot start: ") + SDL_GetError();
        return l;
    }
    l.ok = true;
    return l;
}

// Loaded once, by whichever thread asks first; the others wait for it. Never let go, like the
// library itself.
const Loaded& loaded() {
    static const Loaded* l = new Loaded(load());
    return *l;
}

}  // namespace

const SdlTtf* sdlTtf(std::string& error) {
    const Loaded& l = loaded();
    if (!l.ok) error = l.error;
    return l.ok ? &l.ttf : nullptr;
}

std::future<void> startLoadingSdlTtf() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return {};
    return std::async(std::launch::async, [] { loaded(); });
}

}  // namespace engine
