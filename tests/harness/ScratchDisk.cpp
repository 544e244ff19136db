/*
 * Makes writes fail through the kernel itself, so the code under test meets genuine errors. Both
 * classes prefer a mount inside a private mount namespace and fall back on something weaker:
 * FullDisk on a process-wide file-size limit, ReadOnlyFolder on permission bits when not root.
 * how_ records which way was taken, and the destructors undo it.
 */
#include "ScratchDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace harness {

namespace {

// Mount namespaces belong to threads: the first call moves the calling thread into one of its
// own, with nothing propagating back to the system's.
bool enterPrivateMounts(std::string& why) {
    // Kept per thread to match the namespace; it stays false after a failure, so the next call
    // tries again.
    thread_local bool entered = false;
    if (entered) return true;
    if (unshare(CLONE_NEWNS) != 0) {
        why = std::string("cannot have mounts of its own: ") + std::strerror(errno);
        return false;
    }
    // The new namespace starts as a copy whose shared mounts still propagate, so this must come
    // before any mount of the test's own.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("cannot make its mounts private: ") + std::strerror(errno);
        return false;
    }
    entered = true;
    return true;
}

constexpr const char* kFiller = ".filler";

}  // namespace

FullDisk::FullDisk(const std::string& dir) : dir_(dir) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    std::string why;
    // If the first call fails, why is already set; an empty why below therefore means mount()
    // failed and errno is its own.
    if (enterPrivateMounts(why) && mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m") == 0) {
        mounted_ = true;
        how_ = "a full tmpfs";
    } else {
        if (why.empty()) why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        how_ = "a file-size limit of 0 (" + why + ")";
    }
}

FullDisk::~FullDisk() {
    // Needed even without a mount, because the lowered limit would otherwise stay on the whole
    // process.
    drain();
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

void FullDisk::fill() {
    if (mounted_) {
        int fd = open((dir_ + "/" + kFiller).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        // A short or failed write ends the inner loop for that size, and the halving from 65,536
        // to 1 uses up what remains.
        std::vector<char> chunk(64 * 1024, 'x');
        // Down to single bytes, so not even the last page is left.
        for (size_t n = chunk.size(); n > 0; n /= 2)
            while (write(fd, chunk.data(), n) == static_cast<ssize_t>(n)) {
            }
        close(fd);
        return;
    }
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    savedLimit_ = limit.rlim_cur;
    // A write past the limit fails with EFBIG once the signal that would end the process is ignored.
    signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops; the hard one stays, which lets an unprivileged process raise it
    // again in drain(). It covers files everywhere, not just in dir_.
    limit.rlim_cur = 0;
    limited_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void FullDisk::drain() {
    if (mounted_) unlink((dir_ + "/" + kFiller).c_str());
    if (limited_) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = savedLimit_;
        setrlimit(RLIMIT_FSIZE, &limit);
        limited_ = false;
    }
}

ReadOnlyFolder::ReadOnlyFolder(const std::string& dir) : dir_(dir) {
    if (geteuid() != 0) {
        std::error_code ec;
        // Read-only files cannot be rewritten, and the read-only folder stops creating, renaming
        // and deleting. Subfolders keep their modes.
        for (const auto& entry : fs::directory_iterator(dir_, ec))
            if (entry.is_regular_file()) chmod(entry.path().c_str(), 0444);
        ok_ = chmod(dir_.c_str(), 0555) == 0;
        how_ = "permission bits";
        if (!ok_) why_ = std::string("cannot change the folder's permissions: ") + std::strerror(errno);
        return;
    }
    std::string why;
    if (!enterPrivateMounts(why)) {
        why_ = "running as root, where permissions do not stop writes, and the test " + why;
        return;
    }
    // Binding the folder onto itself makes it a mount point, so the remount below can turn just
    // this folder read-only and not the filesystem it lies on.
    if (mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        why_ = std::string("running as root and cannot bind-mount the folder: ") + std::strerror(errno);
        return;
    }
    // Set before the remount, so the destructor removes the bind even when that step fails and ok_
    // stays false.
    mounted_ = true;
    if (mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        why_ = std::string("running as root and cannot make the folder read-only: ") + std::strerror(errno);
        return;
    }
    ok_ = true;
    how_ = "a read-only bind mount";
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (mounted_) {
        umount2(dir_.c_str(), MNT_DETACH);
        return;
    }
    // Root without a mount changed no modes, so there is nothing to put back.
    if (geteuid() == 0) return;
    chmod(dir_.c_str(), 0755);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec))
        if (entry.is_regular_file()) chmod(entry.path().c_str(), 0644);
}

}  // namespace harness
