// Pixel memory filled with one value on a worker thread. A headless canvas of 640×1136 is 2.9 MB of
// fresh memory, and touching it first costs about a millisecond of page faults: filled beside the
// start, the main thread does not wait for them. Private to engine/src/render/sdl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>

namespace engine {

class BackgroundFill {
public:
    // Starts filling `count` pixels with `value`: on a worker when the block is large enough for
    // that to pay, else here. pixels() is null when the memory cannot be had.
    BackgroundFill(std::size_t count, uint32_t value);
    ~BackgroundFill();  // waits for the worker, then frees the memory
    BackgroundFill(const BackgroundFill&) = delete;
    BackgroundFill& operator=(const BackgroundFill&) = delete;

    // The memory, valid for the fill's life. Nothing may read or write it before wait().
    uint32_t* pixels() const { return pixels_.get(); }
    std::size_t count() const { return count_; }
    // Returns once every pixel holds the value.
    void wait();

    // Below this many bytes a thread costs more than the page faults it would take away.
    static constexpr std::size_t kWorkerBytes = 256 * 1024;

private:
    struct Free {
        void operator()(uint32_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint32_t, Free> pixels_;
    std::size_t count_ = 0;
    std::future<void> filled_;
};

}  // namespace engine
