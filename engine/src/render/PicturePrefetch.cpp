#include "PicturePrefetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "engine/render/Texture.h"

namespace engine {

namespace {

// The whole file, with plain POSIX calls: a worker must not log (the main thread says what
// failed, once).
bool readFile(const std::string& path, DecodedPicture& d) {
    std::vector<uint8_t>& out = d.encoded;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        d.fileSize = static_cast<long long>(st.st_size);
        d.fileTime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        d.fileInode = static_cast<long long>(st.st_ino);
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ok = got == out.size();
    }
    ::close(fd);
    return ok;
}

}  // namespace

DecodedPicture decodePictureFile(const std::string& path) {
    DecodedPicture d;
    d.why = "cannot be read";
    if (!readFile(path, d)) return d;
    d.ok = decodeImage(d.encoded, d.width, d.height, d.rgba, &d.why);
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
        for (const std::string& path : paths)
            if (!path.empty() && byPath_.emplace(path, std::nullopt).second) queue->push_back(path);
    }
    if (queue->empty()) return;
    // A core is left for the thread that goes on starting the game.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min<std::size_t>({queue->size(), cores - 1, 4});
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
                DecodedPicture picture = decodePictureFile(path);
                std::lock_guard<std::mutex> lock(mutex_);
                auto it = byPath_.find(path);
                if (it != byPath_.end()) it->second = std::move(picture);
                done_.notify_all();
            }
        });
    }
}

#endif

std::optional<DecodedPicture> PicturePrefetch::take(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = byPath_.find(path);
    if (it == byPath_.end()) return std::nullopt;
    done_.wait(lock, [&] { return it->second.has_value(); });
    std::optional<DecodedPicture> picture = std::move(it->second);
    byPath_.erase(it);
    return picture;
}

void PicturePrefetch::cancelAll() {
    {
        // Workers finish the picture in hand and start no other.
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    byPath_.clear();
    cancelled_ = false;
}

}  // namespace engine
