// PNG output for screenshots and saved pictures.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/Canvas.h"

namespace engine {

namespace {

// An SDL stream that grows a byte string: the PNG is encoded in memory, so what reaches the disk
// is written (and checked) in one place.
struct MemoryStream {
    std::string bytes;
    size_t at = 0;
};

MemoryStream& streamOf(SDL_RWops* rw) { return *static_cast<MemoryStream*>(rw->hidden.unknown.data1); }

Sint64 SDLCALL streamSize(SDL_RWops* rw) { return static_cast<Sint64>(streamOf(rw).bytes.size()); }

Sint64 SDLCALL streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryStream& m = streamOf(rw);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? static_cast<Sint64>(m.at)
                                                                    : static_cast<Sint64>(m.bytes.size());
    Sint64 to = base + offset;
    if (to < 0) return SDL_SetError("png: seek before the start");
    m.at = static_cast<size_t>(to);
    return to;
}

size_t SDLCALL streamRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t SDLCALL streamWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    MemoryStream& m = streamOf(rw);
    const size_t n = size * count;
    if (m.bytes.size() < m.at + n) m.bytes.resize(m.at + n);
    std::memcpy(m.bytes.data() + m.at, data, n);
    m.at += n;
    return count;
}

int SDLCALL streamClose(SDL_RWops*) { return 0; }

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        log("png: cannot write \"%s\": %dx%d picture with %zu bytes", path.c_str(), width, height, rgba.size());
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height,
                                                              32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log("png: cannot write \"%s\": %s", path.c_str(), SDL_GetError());
        return false;
    }
    MemoryStream png;
    SDL_RWops* rw = SDL_AllocRW();
    int rc = -1;
    if (rw) {
        rw->size = streamSize;
        rw->seek = streamSeek;
        rw->read = streamRead;
        rw->write = streamWrite;
        rw->close = streamClose;
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->hidden.unknown.data1 = &png;
        rc = IMG_SavePNG_RW(surface, rw, 0);
        SDL_FreeRW(rw);
    }
    SDL_FreeSurface(surface);
    if (rc != 0 || png.bytes.empty()) {
        log("png: cannot encode \"%s\": %s", path.c_str(), rw ? IMG_GetError() : SDL_GetError());
        return false;
    }
    // Readers never see half a file, and a failed write leaves the old picture as it was.
    return FileUtils::writeFileAtomically(path, png.bytes);
}

}  // namespace engine
