// A log file that stays small: lines are appended to FILE, and before a line would take it past
// the limit FILE becomes FILE.1 (replacing the older one) and a fresh FILE starts, so at most two
// files of under the limit each are ever kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace desktop {

class LogFile {
public:
    static constexpr std::uintmax_t kLimit = 1'000'000;  // bytes per file

    // Opens `path` for appending (made if missing). A file that cannot be opened writes nothing.
    // `limit` is a few hundred bytes at least.
    explicit LogFile(std::string path, std::uintmax_t limit = kLimit);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Appends "YYYY-MM-DD HH:MM:SS line\n" (local time) and flushes, so a crash keeps what came
    // before it. Not thread safe: the log calls it under its own lock.
    void write(const std::string& line);

    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    void rotate();

    std::string path_;
    std::uintmax_t limit_;
    std::FILE* file_ = nullptr;
    std::uintmax_t size_ = 0;
};

}  // namespace desktop
