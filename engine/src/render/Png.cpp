// PNG output for screenshots and saved pictures: checked here, encoded by the back end's codec,
// written in one place.
#include <string>

#include "ImageCodec.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/Canvas.h"

namespace engine {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        log("png: cannot write \"%s\": %dx%d picture with %zu bytes", path.c_str(), width, height, rgba.size());
        return false;
    }
    std::string png, error;
    if (!encodePng(width, height, rgba.data(), png, error) || png.empty()) {
        log("png: cannot encode \"%s\": %s", path.c_str(), error.c_str());
        return false;
    }
    // Readers never see half a file, and a failed write leaves the old picture as it was.
    return FileUtils::writeFileAtomically(path, png);
}

}  // namespace engine
