/*
 * Formats printf-style messages and passes each one to the innermost live capture, to the
 * replaceable output or stderr, or to both. Captures nest through outer_, with one global mutex
 * guarding the innermost pointer and the output, and a separate mutex guarding each capture's
 * lines. Logging locks the global mutex first, then the capture's; reading lines needs only the
 * second.
 */
#include "engine/platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {
std::mutex g_captureMutex;
LogCapture* g_capture = nullptr;  // innermost live capture, guarded by g_captureMutex
std::function<void(const std::string&)> g_output;  // empty: stderr; guarded by g_captureMutex
}  // namespace

void setLogOutput(std::function<void(const std::string&)> output) {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    g_output = std::move(output);
}

LogCapture::LogCapture(bool quiet) : state_(new State), quiet_(quiet) {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    outer_ = g_capture;
    g_capture = this;
}

LogCapture::~LogCapture() {
    {
        std::lock_guard<std::mutex> lock(g_captureMutex);
        if (g_capture == this) g_capture = outer_;
    }
    delete state_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lines;
}

std::vector<std::string> LogCapture::take() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<std::string> out;
    // Swapping under the lock means a line logged meanwhile is neither lost nor returned twice.
    out.swap(state_->lines);
    return out;
}

bool LogCapture::contains(const std::string& needle) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& line : state_->lines)
        if (line.find(needle) != std::string::npos) return true;
    return false;
}

void log(const char* format, ...) {
    char stackBuf[512];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs this copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, format, args);
    va_end(args);
    std::string line;
    if (n < 0) {
        line = format;
    } else if (static_cast<size_t>(n) < sizeof stackBuf) {
        // n excludes the terminator: 511 characters fit here, while 512 need the second pass.
        line.assign(stackBuf, static_cast<size_t>(n));
    } else {
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, copy);
        line.resize(static_cast<size_t>(n));
    }
    va_end(copy);
    while (!line.empty() && line.back() == '\n') line.pop_back();

    // Held through the output call, so the capture cannot be destroyed mid-write; the output
    // function must not log, as this mutex is not recursive.
    std::lock_guard<std::mutex> lock(g_captureMutex);
    bool toStderr = true;
    if (g_capture) {
        std::lock_guard<std::mutex> stateLock(g_capture->state_->mutex);
        g_capture->state_->lines.push_back(line);
        toStderr = !g_capture->quiet_;
    }
    if (!toStderr) return;
    if (g_output) g_output(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace engine
