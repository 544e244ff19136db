// What the window system itself says of a window, where SDL's own idea may be wrong: without a
// window manager, SDL takes a switch to fullscreen as done though the window never grew.
#pragma once

#include <optional>

struct SDL_Window;

namespace desktop {

struct PixelSize {
    int width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The window's size as the X server has it, in pixels; nullopt where that cannot be asked
// (another video driver, no window).
std::optional<PixelSize> realWindowSize(SDL_Window* window);

}  // namespace desktop
