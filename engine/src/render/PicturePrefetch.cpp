/*
 * Reads and decodes picture files on a few worker threads and hands each result to the thread that
 * asks for it. Starting registers an empty entry per path, the workers fill in first its size and
 * then its picture, and taking waits on that entry and removes it. One mutex guards the entries,
 * the queue position and the cancel flag, and is not held during reading, decoding or the caller's
 * callback.
 */
#include "PicturePrefetch.h"

#include <algorithm>
#include <memory>

#include "ImageCodec.h"
#include "engine/render/Texture.h"

namespace engine {

DecodedPicture decodePictureFile(const std::string& path, const std::function<void(int, int)>& onSize) {
    DecodedPicture d;
    d.why = "cannot be read";
    // Stamped before the read and compared after it, so bytes from a file replaced midway are not
    // decoded.
    d.file = FileUtils::stampOf(path);
    if (!FileUtils::getInstance()->getDataFromFile(path, d.encoded) || !FileUtils::stampOf(path).sameFile(d.file))
        return d;
    int w = 0, h = 0;
    if (onSize && imageSize(d.encoded, w, h)) onSize(w, h);
    d.ok = decodeImageKeepingRgb(d.encoded, d.width, d.height, d.pixels, d.channels, &d.why);
    return d;
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)

// One thread: the pictures are decoded when they are asked for.
void PicturePrefetch::start(const std::vector<std::string>&) {}

#else

void PicturePrefetch::start(const std::vector<std::string>& paths) {
    auto queue = std::make_shared<std::vector<std::string>>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A path already pending fails to insert and is not queued: {a, a, b} queues a and b once
        // each.
        for (const std::string& path : paths)
            if (!path.empty() && byPath_.emplace(path, Entry{}).second) queue->push_back(path);
    }
    if (queue->empty()) return;
    // A core is left for the thread that goes on starting the game.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    // With 8 cores and 3 paths this gives 3 workers; an unknown core count (0) is raised to 2 and
    // gives 1.
    const std::size_t workers = std::min<std::size_t>({queue->size(), cores - 1, 4});
    // Shared with the workers, since both must outlive this call.
    auto next = std::make_shared<std::size_t>(0);
    for (std::size_t w = 0; w < workers; ++w) {
        workers_.emplace_back([this, queue, next] {
            for (;;) {
                std::string path;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (cancelled_ || *next >= queue->size()) return;
                    path = (*queue)[(*next)++];
                }
                DecodedPicture picture = decodePictureFile(path, [this, &path](int w, int h) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    auto it = byPath_.find(path);
                    if (it == byPath_.end()) return;
                    it->second.width = w;
                    it->second.height = h;
                    done_.notify_all();
                });
                std::lock_guard<std::mutex> lock(mutex_);
                auto it = byPath_.find(path);
                // A failed decode is stored too, with ok false, so a waiting caller wakes.
                if (it != byPath_.end()) it->second.picture = std::move(picture);
                done_.notify_all();
            }
        });
    }
}

#endif

std::optional<DecodedPicture> PicturePrefetch::take(const std::string& path,
                                                    const std::function<void(int, int)>& whileDecoding) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = byPath_.find(path);
    if (it == byPath_.end()) return std::nullopt;
    while (!it->second.picture) {
        // The waited picture's size first, then the others' (they are the same screen's).
        Entry* next = nullptr;
        if (whileDecoding && it->second.width > 0 && !it->second.told) next = &it->second;
        for (auto& [other, entry] : byPath_)
            if (!next && whileDecoding && entry.width > 0 && !entry.told) next = &entry;
        if (!next) {
            // Any worker's news wakes this, so the loop checks again whether it concerns this
            // path.
            done_.wait(lock);
            continue;
        }
        // Marked before unlocking, so the same size is not told twice.
        next->told = true;
        const int w = next->width, h = next->height;
        lock.unlock();  // the caller's work may take a while; the workers must not wait for it
        whileDecoding(w, h);
        lock.lock();
        it = byPath_.find(path);  // only this thread takes or clears entries
    }
    std::optional<DecodedPicture> picture = std::move(it->second.picture);
    // With the entry gone, the path can be started again later.
    byPath_.erase(it);
    return picture;
}

void PicturePrefetch::cancelAll() {
    {
        // Workers finish the picture in hand and start no other.
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    // Joined without the mutex, which the workers need in order to finish.
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    byPath_.clear();
    cancelled_ = false;
}

}  // namespace engine
