// Debug log: printf-style diagnostic lines, written to stderr by default (a host may send them
// elsewhere, e.g. to a log file).
// Tests install a capture to read the lines back; lines carry no behaviour.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Formats like printf and emits one line (a trailing newline is added if missing).
// Safe to call from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where log lines go when no quiet capture takes them: stderr until set. `output` gets each line
// (without newline) under the log's lock, so one line at a time from any thread; it must not log.
// An empty function returns to stderr.
void setLogOutput(std::function<void(const std::string& line)> output);

// While alive, every log line is also appended to lines() (in order, without newline).
// Captures nest: the innermost one receives the lines; the output (stderr or the host's)
// continues unless `quiet` is set. Owned by the caller on one thread; reading lines() is thread safe.
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the lines captured so far.
    std::vector<std::string> lines() const;
    // The captured lines so far, then forgets them.
    std::vector<std::string> take();
    // True when some captured line contains `needle`.
    bool contains(const std::string& needle) const;

private:
    struct State;
    State* state_;
    LogCapture* outer_;
    bool quiet_;
    friend void log(const char* format, ...);
};

}  // namespace engine
