#include "BackgroundFill.h"

#include <algorithm>
#include <system_error>

namespace engine {

namespace {

constexpr std::size_t kAlignment = 64;  // a cache line, as SDL aligns its own surfaces

}  // namespace

BackgroundFill::BackgroundFill(std::size_t count, uint32_t value) {
    if (count == 0 || count > (SIZE_MAX - kAlignment) / sizeof(uint32_t)) return;
    const std::size_t bytes = (count * sizeof(uint32_t) + kAlignment - 1) / kAlignment * kAlignment;
    pixels_.reset(static_cast<uint32_t*>(std::aligned_alloc(kAlignment, bytes)));
    if (!pixels_) return;
    count_ = count;
    uint32_t* p = pixels_.get();
    if (bytes >= kWorkerBytes) {
        try {
            filled_ = std::async(std::launch::async, [p, count, value] { std::fill_n(p, count, value); });
            return;
        } catch (const std::system_error&) {
            // no thread to be had: filled here instead
        }
    }
    std::fill_n(p, count, value);
}

BackgroundFill::~BackgroundFill() { wait(); }

void BackgroundFill::wait() {
    if (filled_.valid()) filled_.get();
}

}  // namespace engine
