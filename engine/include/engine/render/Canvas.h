// Where frames are drawn: a window with an accelerated renderer, or an off-screen surface drawn by
// SDL's software renderer (headless). Owns the SDL renderer behind the engine's Renderer interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {

class Renderer;
class View;

class Canvas {
public:
    virtual ~Canvas() = default;
    // A resizable window of `pixels` size titled `title`; null when no display is available.
    static std::unique_ptr<Canvas> createWindow(const std::string& title, Size pixels);
    // An off-screen surface of `pixels` size drawn in software.
    static std::unique_ptr<Canvas> createHeadless(Size pixels);

    // Draws through the view's show-all viewport; valid while the canvas lives.
    virtual Renderer& renderer() = 0;
    // Starts a frame: clears the whole surface (bars included) to black and sets the viewport from
    // the view's numbers.
    virtual void beginFrame(const View& view) = 0;
    // Shows the frame (windows) or keeps it for readPixels (headless).
    virtual void endFrame() = 0;
    // The current drawable size in pixels.
    virtual Size pixelSize() const = 0;
    // Resizes a headless surface (a window follows its own size).
    virtual void resize(Size pixels) = 0;
    // The last frame as RGBA8, top row first.
    virtual std::vector<uint8_t> readPixels(int& width, int& height) = 0;
    // Writes the last frame as a PNG; false (with a log line) when it cannot.
    bool saveScreenshot(const std::string& path);
    // The window behind it, for the launcher's event loop (SDL_Window*); null when headless.
    virtual void* nativeWindow() const = 0;
};

// Writes RGBA8 pixels (top row first) to a PNG file through a temporary file and a rename
// (FileUtils::writeFileAtomically). False, with a log line, when the picture cannot be encoded or
// any write fails; an old file at `path` is then left as it was.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine
