#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/platform/Log.h"

namespace fs = std::filesystem;

namespace engine {

FileUtils* FileUtils::getInstance() {
    static FileUtils* instance = new FileUtils();  // process-wide configuration of the file lookup
    return instance;
}

FileUtils::FileUtils() {
    std::error_code ec;
    root_ = fs::current_path(ec).string();
}

void FileUtils::setContentRoot(const std::string& dir) {
    // Kept absolute: the full paths handed out are looked up again when read, and a relative one
    // would be taken against the root a second time.
    std::error_code ec;
    fs::path absolute = fs::absolute(dir, ec);
    std::lock_guard<std::mutex> lock(mutex_);
    root_ = ec ? dir : absolute.lexically_normal().string();
    found_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& folders) {
    std::lock_guard<std::mutex> lock(mutex_);
    search_ = folders;
    found_.clear();
}

namespace {

// `path` without "." and ".." steps or doubled slashes, so every name reaching one file gives the
// same path. Most paths have none: those are taken as they are.
std::string normal(std::string path) {
    if (path.find("/.") == std::string::npos && path.find("//") == std::string::npos && path.rfind("./", 0) != 0)
        return path;
    return fs::path(path).lexically_normal().string();
}

// dir + '/' + name, without doubling a slash dir already ends in.
void join(std::string& out, const std::string& dir, const std::string& name) {
    out = dir;
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
}

}  // namespace

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    FileStamp stamp;
    return fullPathForFilename(name, stamp);
}

std::string FileUtils::fullPathForFilename(const std::string& name, FileStamp& stamp) const {
    stamp = FileStamp{};
    if (name.empty()) return {};
    if (name[0] == '/') {
        stamp = stampOf(name);
        return stamp.exists() ? name : std::string();
    }
    // Where the name was found before, if the file is still there: one stat, not one per folder.
    std::string path = remembered(name);
    if (!path.empty()) {
        if ((stamp = stampOf(path)).exists()) return path;
        forget(name);
    }
    return search(name, stamp);
}

std::string FileUtils::remembered(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = found_.find(name);
    return it == found_.end() ? std::string() : it->second;
}

void FileUtils::forget(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    found_.erase(name);
}

// Plain strings and one stat per folder tried, until the name is found; what is found is kept,
// what is not found is looked for again next time (it may be added meanwhile).
std::string FileUtils::search(const std::string& name, FileStamp& stamp) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string dir, candidate;
    auto found = [&](std::string path) {
        if (found_.size() >= kMostRemembered) found_.clear();
        found_[name] = path;
        return path;
    };
    for (const auto& folder : search_) {
        if (!folder.empty() && folder[0] == '/') dir = folder;
        else join(dir, root_, folder);
        join(candidate, dir, name);
        if ((stamp = stampOf(candidate)).exists()) return found(normal(candidate));
    }
    join(candidate, root_, name);
    if ((stamp = stampOf(candidate)).exists()) return found(normal(candidate));
    return {};
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

namespace {

enum class Read { Done, Missing, Failed };

// The whole regular file at `path` into `out` with plain reads, sized by fstat with one byte to
// spare: a read that stops short of the spare byte at the size fstat gave is the end, with no
// further read to see it; a file that grew meanwhile is read to its new end, and one whose size
// says nothing (the kernel's) until a read gives nothing more. Missing (nothing logged) when there
// is no regular file at `path`; Failed, with a log line, when it cannot be opened or read.
template <class Bytes>
Read readWhole(const std::string& path, Bytes& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Read::Missing;
        log("file: \"%s\" cannot be opened: %s", path.c_str(), std::strerror(errno));
        return Read::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Read::Missing;
    }
    const std::size_t expected = static_cast<std::size_t>(st.st_size);
    std::size_t room = expected + 1, got = 0;
    out.resize(room);
    for (;;) {
        if (got == room) {
            room += room / 2 + 4096;
            out.resize(room);
        }
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + got, room - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            log("file: \"%s\" cannot be read: %s", path.c_str(), std::strerror(errno));
            ::close(fd);
            out.clear();
            return Read::Failed;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got == expected && expected > 0 && got < room) break;  // short of the spare byte: the end
    }
    ::close(fd);
    out.resize(got);
    return Read::Done;
}

}  // namespace

template <class Bytes>
bool FileUtils::readNamed(const std::string& name, Bytes& out) const {
    out.clear();
    // An absolute name is opened as it is (the open tells whether it is there). Another is read
    // where it was found before; gone from there, it is looked up again.
    if (!name.empty() && name[0] != '/') {
        const std::string known = remembered(name);
        if (!known.empty()) {
            const Read r = readWhole(known, out);
            if (r != Read::Missing) return r == Read::Done;
            forget(name);
        }
    }
    std::string path = name;
    if (!name.empty() && name[0] != '/') {
        FileStamp stamp;
        path = search(name, stamp);
    }
    const Read r = path.empty() ? Read::Missing : readWhole(path, out);
    if (r == Read::Missing) log("file: \"%s\" not found", name.c_str());
    return r == Read::Done;
}

FileStamp FileUtils::stampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
    stamp.device = static_cast<unsigned long long>(st.st_dev);
    stamp.inode = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<long long>(st.st_size);
    stamp.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    constexpr long long kSettled = 2000000000LL;  // well past any file system's time granularity
    stamp.settled = nowNs - std::max(stamp.modified, stamp.changed) >= kSettled;
    return stamp;
}

bool FileUtils::getDataFromFile(const std::string& name, std::vector<uint8_t>& out) const {
    return readNamed(name, out);
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string text;
    readNamed(name, text);
    return text;
}

namespace {

// `dir` ending in '/', created; "" stays "".
std::string makeFolder(const std::string& dir, const char* what) {
    std::string d = dir;
    if (!d.empty() && d.back() != '/') d += '/';
    std::error_code ec;
    if (!d.empty()) fs::create_directories(d, ec);
    if (ec) log("file: cannot create the %s folder \"%s\": %s", what, d.c_str(), ec.message().c_str());
    return d;
}

}  // namespace

void FileUtils::setWritablePath(const std::string& dir, bool scratch) {
    std::string d = makeFolder(dir, "writable");
    std::lock_guard<std::mutex> lock(mutex_);
    writable_ = d;
    scratch_ = scratch && !d.empty();
}

bool FileUtils::isWritablePathScratch() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scratch_;
}

void FileUtils::setCachePath(const std::string& dir) {
    std::string d = makeFolder(dir, "cache");
    std::lock_guard<std::mutex> lock(mutex_);
    cache_ = d;
}

std::string FileUtils::getCachePath() const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!cache_.empty()) return cache_;
    }
    return getWritablePath();
}

std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!writable_.empty()) return writable_;
    // No folder was given: the user's data folder, as a desktop app would use.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base = xdg && *xdg ? xdg : (home ? std::string(home) + "/.local/share" : std::string("/tmp"));
    std::string d = base + "/velumine/";
    std::error_code ec;
    fs::create_directories(d, ec);
    return d;
}

namespace {

// Writes all of `data` to `fd`, through short writes and interruptions; errno on failure.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Nothing or a regular file may be replaced; a folder, a device node, a pipe or a link may not.
bool replaceable(const std::string& path, std::string& why) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        why = std::strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    why = "it exists and is not a regular file";
    return false;
}

}  // namespace

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& data) {
    std::string why;
    if (!replaceable(path, why)) {
        log("file: will not write \"%s\": %s", path.c_str(), why.c_str());
        return false;
    }
    // In the same folder, so the rename stays on one filesystem and replaces the file in one step;
    // a name of its own, so two writers (or a crash's leftover) never share a temporary.
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        log("file: cannot write \"%s\": %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // Every step is checked: a full disk may only show at the sync or the close.
    const char* step = nullptr;
    if (!writeAll(fd, data.data(), data.size())) step = "write";
    else if (::fsync(fd) != 0) step = "sync";
    int err = errno;
    if (::close(fd) != 0 && !step) {
        step = "close";
        err = errno;
    }
    if (!step && !replaceable(path, why)) {
        log("file: will not write \"%s\": %s", path.c_str(), why.c_str());
        ::unlink(tmp.c_str());
        return false;
    }
    if (!step && ::rename(tmp.c_str(), path.c_str()) != 0) {
        step = "rename";
        err = errno;
    }
    if (step) {
        log("file: cannot write \"%s\" (%s failed: %s); the old file, if any, is untouched", path.c_str(), step,
            std::strerror(err));
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself is durable once the folder is synced; the file is in place either way.
    std::string folder = fs::path(path).parent_path().string();
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        if (::fsync(dir) != 0) log("file: wrote \"%s\" but cannot sync its folder: %s", path.c_str(), std::strerror(errno));
        ::close(dir);
    }
    return true;
}

}  // namespace engine
