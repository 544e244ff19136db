// What every back end's canvas shares.
#include "engine/render/Canvas.h"

#include "engine/platform/Log.h"

namespace engine {

bool Canvas::saveScreenshot(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba = readPixels(w, h);
    if (rgba.empty()) {
        log("canvas: no frame to save as \"%s\"", path.c_str());
        return false;
    }
    return writePng(path, w, h, rgba);
}

}  // namespace engine
