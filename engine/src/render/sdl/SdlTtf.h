// SDL2_ttf, loaded at run time. It brings FreeType, HarfBuzz, GLib and a few more with it, the
// largest share of the libraries a start maps, and no screen needs it before the first text is
// laid out: a canvas starts loading it on a worker when it is made, so the start goes on
// meanwhile. Private to engine/src/render/sdl.
#pragma once

#include <SDL_ttf.h>

#include <future>
#include <string>

namespace engine {

// The SDL_ttf functions the text back end calls.
struct SdlTtf {
    decltype(&::TTF_OpenFontIndexRW) openFontIndexRW = nullptr;
    decltype(&::TTF_CloseFont) closeFont = nullptr;
    decltype(&::TTF_FontHeight) fontHeight = nullptr;
    decltype(&::TTF_FontLineSkip) fontLineSkip = nullptr;
    decltype(&::TTF_SizeUTF8) sizeUTF8 = nullptr;
    decltype(&::TTF_MeasureUTF8) measureUTF8 = nullptr;
    decltype(&::TTF_RenderUTF8_Blended) renderUTF8Blended = nullptr;
    decltype(&::TTF_GlyphMetrics32) glyphMetrics32 = nullptr;
};

// The library, loaded and started (TTF_Init) on the first call, which the others wait for; null
// with `error` set, the same each time, when it cannot be had.
const SdlTtf* sdlTtf(std::string& error);

// Starts the first call on a worker and returns at once; the future is ready when the worker is
// done, and waits for it when let go (whoever starts it joins it). An empty future when a worker
// was started before.
std::future<void> startLoadingSdlTtf();

}  // namespace engine
