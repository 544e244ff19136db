// A decoded picture, shared between the nodes that draw it, and the cache that loads pictures
// by file name through the file lookup.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/platform/FileUtils.h"

namespace engine {

class Renderer;
class PicturePrefetch;

// A rectangle of whole pixels of a picture, (x, y) its top left.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
    // The smallest rectangle holding both (an empty one adds nothing).
    PixelRect united(const PixelRect& other) const;
};

class Texture : public Ref {
public:
    // From RGBA8 pixels, row-major, top row first. Takes a copy.
    static Texture* createFromPixels(int width, int height, const uint8_t* rgba);
    // A picture decoded from `encoded` (a PNG's bytes, as decodeImage reads them) into `pixels`,
    // which it takes: RGBA8, or RGB8 when `channels` is 3 (an opaque picture, kept a quarter
    // smaller until something needs it as RGBA). It keeps the encoded bytes, so its decoded pixels
    // may be let go once a renderer holds its own copy, and are decoded again when asked for.
    static Texture* createDecoded(std::vector<uint8_t> encoded, int width, int height, std::vector<uint8_t> pixels,
                                  int channels = 4);
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    Size getContentSize() const { return {float(width_), float(height_)}; }
    // RGBA8 pixels, top row first (decoded again here if they were let go; an RGB picture is
    // widened to RGBA here, for good).
    const std::vector<uint8_t>& pixels() const;
    // The pixels as kept, for renderers that take either kind: RGBA8, or RGB8 when `channels`
    // comes back 3. Decoded again here if they were let go, RGB kept as RGB.
    const std::vector<uint8_t>& keptPixels(int& channels) const;
    // Lets go of the decoded pixels of a picture that can decode them again (see createDecoded);
    // renderers call it once they hold a copy. Does nothing for any other picture.
    void releaseDecodedPixels();
    // Bytes of decoded pixels held now: 0 while let go.
    std::size_t heldPixelBytes() const { return pixels_.size(); }
    // New whenever the pixels change, so a renderer can refresh its copy; unique across all
    // textures of the process.
    uint64_t version() const { return version_; }
    void replacePixels(int width, int height, const uint8_t* rgba);
    // Replaces the pixels of `rect` (clipped to the picture) with `rgba`, rect.width x rect.height
    // RGBA8 pixels, top row first; the rest of the picture stays. A new version, whose change
    // changedSince tells a renderer so that it refreshes only that rectangle of its copy.
    void updatePixels(const PixelRect& rect, const uint8_t* rgba);
    // The pixels changed between `version` (one this picture had) and now, when only updatePixels
    // came between: true with their bounding box in `changed` (empty for the version of now).
    // False when the picture must be taken whole (a version it never had, an older one than it
    // remembers, or replaced since).
    bool changedSince(uint64_t version, PixelRect& changed) const;
    // True when every pixel is fully opaque: drawn untinted at full opacity it covers what is
    // below, so a renderer may copy it without blending (the same pixels, far less work).
    bool isOpaque() const { return opaque_; }
    // The renderer's own copy of the picture, opaque to everyone else. Its deleter belongs to the
    // renderer and must cope with the renderer being gone first.
    std::shared_ptr<void> rendererHandle;
    uint64_t rendererVersion = 0;
    const void* rendererOwner = nullptr;

private:
    Texture() = default;
    ~Texture() override;
    void adopt(int width, int height, std::vector<uint8_t> pixels, int channels);
    int width_ = 0, height_ = 0;
    mutable std::vector<uint8_t> pixels_;  // empty while let go (then encoded_ holds the picture)
    mutable int channels_ = 4;             // of pixels_: 4 (RGBA8) or 3 (RGB8, opaque)
    std::vector<uint8_t> encoded_;         // the file's bytes, for pictures made by createDecoded
    uint64_t version_ = 0;
    bool opaque_ = false;
    std::size_t translucent_ = 0;  // pixels whose alpha is not 255
    // The latest updatePixels calls, oldest first: the version each started from and its rectangle.
    struct Update {
        uint64_t from;
        PixelRect rect;
    };
    std::vector<Update> updates_;
};

// Decoded pictures by file, shared by every screen within a byte budget. A file is checked (its
// stamp: size, times, inode) on each lookup, so one rewritten during the run is decoded again,
// never served stale. Main thread.
class TextureCache {
public:
    static TextureCache* getInstance();
    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    // Loads (once) and returns the picture named `file` (bare name: found through the search
    // folders). Null when it is missing or cannot be decoded, with a log line naming the file the
    // first time (until removeAll).
    // The cache keeps a reference; callers retain what they keep.
    Texture* addImage(const std::string& file);
    // Forgets the picture at `fullPath` (as the file lookup gives it): the next addImage decodes
    // the file again. For code that rewrites a picture file during the run.
    void invalidate(const std::string& fullPath);
    // Decoded bytes kept at most: 10 MiB to begin with, room for the main screen and the
    // collection screen, which players go back and forth between. Pictures no node holds go, least
    // recently used first, whenever the cache holds more; pictures in use stay, whatever the cost.
    void setBudget(std::size_t bytes);
    std::size_t budget() const { return budget_; }
    // Decoded bytes of every picture the cache holds now.
    std::size_t bytesHeld() const { return bytes_; }
    std::size_t size() const { return byPath_.size(); }
    // Lets go of every picture no node holds (memory pressure).
    void removeUnused();
    void removeAll();
    // Starts decoding the pictures named `files` that the cache does not hold, on worker threads,
    // so that addImage finds them decoded (or waits for the decode under way) instead of decoding
    // them then: a screen's pictures decode side by side, and while the engine starts. Does
    // nothing where there are no threads (the browser build).
    void prefetch(const std::vector<std::string>& files);

private:
    struct Entry {
        RefPtr<Texture> texture;
        std::size_t bytes = 0;
        FileStamp file;  // of the file decoded
        uint64_t lastUse = 0;
    };
    void erase(std::map<std::string, Entry>::iterator it);
    void trim();
    std::map<std::string, Entry> byPath_;
    std::size_t bytes_ = 0;
    std::size_t budget_ = std::size_t(10) << 20;
    uint64_t uses_ = 0;
    std::set<std::string> reportedMissing_;     // names and paths already logged as unusable
    std::unique_ptr<PicturePrefetch> prefetch_;
};

// Draws the whole texture over the box (0,0)-(size) of a node placed by `world`.
void drawWholeTexture(Renderer& renderer, Texture& texture, const Affine& world, Size size, Color4B tint);

// Decodes a PNG (or any other format the back end's decoder reads) from memory into RGBA8, top row
// first. A damaged file fails (with `why`, when given), never hangs. Defined by the back end.
bool decodeImage(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string* why = nullptr);

}  // namespace engine
