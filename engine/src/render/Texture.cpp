#include "engine/render/Texture.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cstring>
#include <optional>

#include "ImageCodec.h"
#include "PicturePrefetch.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {
// One sequence for every texture, so a version also tells textures apart (a frame compares
// pictures by version alone, even when a freed texture's address is reused).
std::atomic<uint64_t> g_nextVersion{1};

// Room made in the director's renderer for a picture of that size about to arrive.
void prepareTexture(int width, int height) {
    if (Renderer* renderer = Director::getInstance()->getRenderer()) renderer->prepareTexture(width, height);
}

// Updates remembered for renderers that fall behind: one a frame is the common case, a few cover
// a renderer that skipped frames; further back the whole picture is taken again.
constexpr std::size_t kRememberedUpdates = 8;

std::size_t translucentIn(const uint8_t* rgba, std::size_t pixels) {
    std::size_t n = 0, i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Two pixels a word: a full-screen opaque picture is checked in a tenth of the time.
        constexpr uint64_t kAlphas = 0xff000000ff000000ull;
        for (; i + 2 <= pixels; i += 2) {
            uint64_t two;
            std::memcpy(&two, rgba + i * 4, 8);
            if ((two & kAlphas) != kAlphas) n += (rgba[i * 4 + 3] != 255) + (rgba[i * 4 + 7] != 255);
        }
    }
    for (; i < pixels; ++i) n += rgba[i * 4 + 3] != 255;
    return n;
}

}  // namespace

PixelRect PixelRect::united(const PixelRect& other) const {
    if (other.empty()) return *this;
    if (empty()) return other;
    const int x0 = std::min(x, other.x), y0 = std::min(y, other.y);
    const int x1 = std::max(x + width, other.x + other.width), y1 = std::max(y + height, other.y + other.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

Texture* Texture::createFromPixels(int width, int height, const uint8_t* rgba) {
    auto* t = new Texture();
    t->replacePixels(width, height, rgba);
    t->autorelease();
    return t;
}

Texture::~Texture() = default;

void drawWholeTexture(Renderer& renderer, Texture& texture, const Affine& world, Size size, Color4B tint) {
    const Rect whole(0.f, 0.f, float(texture.getWidth()), float(texture.getHeight()));
    if (texture.isOpaque())
        renderer.drawOpaqueTexture(texture, texture.version(), whole, world, size, tint);
    else
        renderer.drawTexture(texture, texture.version(), whole, world, size, tint);
}

Texture* Texture::createDecoded(std::vector<uint8_t> encoded, int width, int height, std::vector<uint8_t> pixels,
                                int channels) {
    auto* t = new Texture();
    t->adopt(width, height, std::move(pixels), channels == 3 ? 3 : 4);
    t->encoded_ = std::move(encoded);
    t->autorelease();
    return t;
}

void Texture::replacePixels(int width, int height, const uint8_t* rgba) {
    const std::size_t n = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4;
    adopt(width, height, std::vector<uint8_t>(rgba, rgba + n), 4);
    encoded_.clear();  // the pixels are the picture now
}

void Texture::adopt(int width, int height, std::vector<uint8_t> pixels, int channels) {
    width_ = width > 0 ? width : 0;
    height_ = height > 0 ? height : 0;
    pixels_ = std::move(pixels);
    channels_ = channels;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * channels_);
    version_ = g_nextVersion.fetch_add(1, std::memory_order_relaxed);
    translucent_ = channels_ == 3 ? 0 : translucentIn(pixels_.data(), pixels_.size() / 4);
    opaque_ = !pixels_.empty() && translucent_ == 0;
    updates_.clear();
}

void Texture::updatePixels(const PixelRect& rect, const uint8_t* rgba) {
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, width_), y1 = std::min(rect.y + rect.height, height_);
    if (x1 <= x0 || y1 <= y0) return;
    pixels();  // decoded again if they were let go
    encoded_.clear();  // the pixels are the picture now
    const std::size_t row = static_cast<std::size_t>(x1 - x0) * 4;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* src = rgba + (static_cast<std::size_t>(y - rect.y) * rect.width + (x0 - rect.x)) * 4;
        uint8_t* dst = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x0) * 4;
        translucent_ -= translucentIn(dst, row / 4);
        translucent_ += translucentIn(src, row / 4);
        std::memcpy(dst, src, row);
    }
    opaque_ = translucent_ == 0;
    if (updates_.size() >= kRememberedUpdates) updates_.erase(updates_.begin());
    updates_.push_back({version_, {x0, y0, x1 - x0, y1 - y0}});
    version_ = g_nextVersion.fetch_add(1, std::memory_order_relaxed);
}

bool Texture::changedSince(uint64_t version, PixelRect& changed) const {
    changed = {};
    if (version == version_) return true;
    for (std::size_t i = updates_.size(); i-- > 0;) {
        changed = changed.united(updates_[i].rect);
        if (updates_[i].from == version) return true;
    }
    changed = {};
    return false;
}

const std::vector<uint8_t>& Texture::pixels() const {
    int channels = 4;
    keptPixels(channels);
    if (channels == 3) {
        const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        std::vector<uint8_t> rgba(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(&rgba[i * 4], &pixels_[i * 3], 3);
            rgba[i * 4 + 3] = 255;
        }
        pixels_ = std::move(rgba);
        channels_ = 4;
    }
    return pixels_;
}

const std::vector<uint8_t>& Texture::keptPixels(int& channels) const {
    if (pixels_.empty() && !encoded_.empty()) {
        int w = 0, h = 0, kept = 4;
        // The same bytes through the same decoder: the same pixels as the first time.
        if (!decodeImageKeepingRgb(encoded_, w, h, pixels_, kept) || w != width_ || h != height_) {
            log("texture: %dx%d picture cannot be decoded again", width_, height_);
            kept = channels_;
            pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * kept, 0);
        }
        channels_ = kept;
    }
    channels = channels_;
    return pixels_;
}

void Texture::releaseDecodedPixels() {
    if (!encoded_.empty()) std::vector<uint8_t>().swap(pixels_);
}

TextureCache::TextureCache() : prefetch_(std::make_unique<PicturePrefetch>()) {}

TextureCache::~TextureCache() = default;

TextureCache* TextureCache::getInstance() {
    static TextureCache* cache = new TextureCache();  // process-wide, like the files it caches
    return cache;
}

Texture* TextureCache::addImage(const std::string& file) {
    // One stat: the lookup keeps where the name was found, and checks the file there each time.
    FileStamp stamp;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file, stamp);
    if (path.empty()) {
        // Asked for again and again (a heart every few seconds): named once.
        if (reportedMissing_.insert(file).second) log("texture: image \"%s\" not found", file.c_str());
        return nullptr;
    }
    auto it = byPath_.find(path);
    if (it != byPath_.end()) {
        if (it->second.file.sameFile(stamp)) {
            it->second.lastUse = ++uses_;
            return it->second.texture.get();
        }
        // Rewritten since it was decoded: nodes showing the old picture keep it; lookups get the new.
        erase(it);
    }
    // Decoded ahead when that was asked for and the file is still the one read, else here. While
    // the decoding is still under way, the renderer makes room for the picture's copy.
    std::optional<DecodedPicture> ahead = prefetch_->take(path, prepareTexture);
    DecodedPicture picture;
    if (ahead && ahead->ok && ahead->file.sameFile(stamp)) {
        picture = std::move(*ahead);
    } else {
        picture.why = "cannot be read";
        picture.ok = FileUtils::getInstance()->getDataFromFile(path, picture.encoded) &&
                     decodeImageKeepingRgb(picture.encoded, picture.width, picture.height, picture.pixels,
                                           picture.channels, &picture.why);
    }
    if (!picture.ok) {
        if (reportedMissing_.insert(path).second)
            log("texture: image \"%s\" cannot be decoded: %s", path.c_str(), picture.why.c_str());
        return nullptr;
    }
    const int w = picture.width, h = picture.height;
    Texture* t = Texture::createDecoded(std::move(picture.encoded), w, h, std::move(picture.pixels), picture.channels);
    Entry entry;
    entry.texture = t;
    entry.bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    entry.file = stamp;
    entry.lastUse = ++uses_;
    bytes_ += entry.bytes;
    byPath_[path] = std::move(entry);
    trim();
    return t;
}

void TextureCache::erase(std::map<std::string, Entry>::iterator it) {
    bytes_ -= it->second.bytes;
    byPath_.erase(it);
}

void TextureCache::invalidate(const std::string& fullPath) {
    auto it = byPath_.find(fullPath);
    if (it != byPath_.end()) erase(it);
}

void TextureCache::setBudget(std::size_t bytes) {
    budget_ = bytes;
    trim();
}

void TextureCache::trim() {
    while (bytes_ > budget_) {
        // The least recently used picture that only the cache holds; none left: over budget it stays.
        auto victim = byPath_.end();
        for (auto it = byPath_.begin(); it != byPath_.end(); ++it)
            if (it->second.texture->referenceCount() == 1 &&
                (victim == byPath_.end() || it->second.lastUse < victim->second.lastUse))
                victim = it;
        if (victim == byPath_.end()) return;
        erase(victim);
    }
}

void TextureCache::removeUnused() {
    for (auto it = byPath_.begin(); it != byPath_.end();) {
        auto next = std::next(it);
        if (it->second.texture->referenceCount() == 1) erase(it);
        it = next;
    }
}

void TextureCache::prefetch(const std::vector<std::string>& files) {
    std::vector<std::string> paths;
    for (const std::string& file : files) {
        // Already held: the lookup checks it is still that file when it is asked for.
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (!path.empty() && byPath_.count(path) == 0) paths.push_back(std::move(path));
    }
    prefetch_->start(paths);
}

void TextureCache::removeAll() {
    prefetch_->cancelAll();
    byPath_.clear();
    reportedMissing_.clear();
    bytes_ = 0;
}

}  // namespace engine
