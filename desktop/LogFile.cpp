#include "LogFile.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace desktop {

namespace fs = std::filesystem;

LogFile::LogFile(std::string path, std::uintmax_t limit) : path_(std::move(path)), limit_(limit) {
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) return;
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path_, ec);
    size_ = ec ? 0 : size;
}

LogFile::~LogFile() {
    if (file_) std::fclose(file_);
}

void LogFile::rotate() {
    std::fclose(file_);
    std::error_code ec;
    fs::rename(path_, path_ + ".1", ec);  // replaces the older file
    // A rename that failed leaves the big file: start it over rather than grow it for ever.
    file_ = std::fopen(path_.c_str(), ec ? "w" : "a");
    size_ = 0;
}

void LogFile::write(const std::string& line) {
    if (!file_) return;
    char stamp[32] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    std::string text = stamp + line + '\n';
    if (text.size() > limit_) text = text.substr(0, limit_ - 1) + '\n';  // one huge line still fits
    if (size_ > 0 && size_ + text.size() > limit_) {
        rotate();
        if (!file_) return;
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size()) size_ += text.size();
    std::fflush(file_);
}

}  // namespace desktop
