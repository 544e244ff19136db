// PNG encoding in memory through SDL2_image (decoding goes through png/, libpng on a bounded reader).
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "../ImageCodec.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// An SDL stream that grows a byte string: the PNG is encoded in memory, so what reaches the disk
// is written (and checked) in one place.
struct MemoryStream {
    std::string bytes;
    // Byte offset of the next write; a seek may leave it past the end, and a later write fills the
    // gap with zeros.
    size_t at = 0;
};

MemoryStream& streamOf(SDL_RWops* rw) { return *static_cast<MemoryStream*>(rw->hidden.unknown.data1); }

Sint64 SDLCALL streamSize(SDL_RWops* rw) { return static_cast<Sint64>(streamOf(rw).bytes.size()); }

// Any whence other than SET and CUR counts from the end: with 100 bytes held, offset -4 gives 96.
// A target below zero returns SDL_SetError's -1 and leaves the position alone.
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
    // Grows only when the write runs past the end: 10 bytes held and 4 written at 8 make 12, with
    // bytes 8 and 9 overwritten.
    if (m.bytes.size() < m.at + n) m.bytes.resize(m.at + n);
    std::memcpy(m.bytes.data() + m.at, data, n);
    m.at += n;
    // SDL counts objects here, not bytes; a smaller number would mean a failed write.
    return count;
}

int SDLCALL streamClose(SDL_RWops*) { return 0; }

}  // namespace

bool encodePng(int width, int height, const uint8_t* rgba, std::string& png, std::string& error) {
    // The surface borrows the caller's tightly packed rows (width * 4 bytes each) without copying,
    // so `rgba` must outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    MemoryStream out;
    SDL_RWops* rw = SDL_AllocRW();
    int rc = -1;
    if (rw) {
        rw->size = streamSize;
        rw->seek = streamSeek;
        rw->read = streamRead;
        rw->write = streamWrite;
        rw->close = streamClose;
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->hidden.unknown.data1 = &out;
        // The 0 keeps SDL_image from closing the stream, so it is freed here by hand.
        rc = IMG_SavePNG_RW(surface, rw, 0);
        SDL_FreeRW(rw);
    }
    SDL_FreeSurface(surface);
    if (rc != 0 || out.bytes.empty()) {
        error = rw ? IMG_GetError() : SDL_GetError();
        return false;
    }
    png = std::move(out.bytes);
    return true;
}

}  // namespace engine
