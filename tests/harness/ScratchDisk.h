// Disks that misbehave for real, for the tests of what the game does when a write cannot happen:
// a full filesystem and a read-only folder. Mounts go into a mount namespace of the calling
// thread's own, so nothing shows outside the test and nothing outlives its process.
#pragma once

#include <string>

namespace harness {

// Writes into `dir` fail from fill() on, as on a full disk. Where the test may mount (root), `dir`
// becomes a small tmpfs of its own (empty: make the files the test needs before fill()), filled to
// the last page; elsewhere fill() sets a file-size limit of 0 on the process, so every write that
// would grow a file fails (EFBIG). how() says which, for the test's trace.
class FullDisk {
public:
    explicit FullDisk(const std::string& dir);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    void fill();
    // Frees the space again (the files made before fill() stay).
    void drain();
    const std::string& how() const { return how_; }

private:
    std::string dir_;
    std::string how_;
    bool mounted_ = false;
    bool limited_ = false;
    unsigned long long savedLimit_ = 0;
};

// `dir` and the files in it cannot be written by this process while this lives: a read-only
// bind mount where the test may mount (permissions do not stop root), else the permission bits.
// ok() is false, with why(), where neither can work (root without the right to mount): the
// test must then say it is skipped, never pass quietly.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& dir);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    const std::string& how() const { return how_; }

private:
    std::string dir_;
    std::string why_;
    std::string how_;
    bool ok_ = false;
    bool mounted_ = false;
};

}  // namespace harness
