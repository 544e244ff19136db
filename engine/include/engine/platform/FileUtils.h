// File lookup: an ordered list of search folders under the content root, whole-file reads, and the
// app's writable folder. Main thread for configuration; reads are safe from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// What one stat says of a file: enough to tell it was replaced or rewritten. `settled` when its
// last change is old enough (a second and more before the stat) that a rewrite within the
// clock's tick could not leave the same stamp: only a settled stamp may stand for the bytes.
struct FileStamp {
    unsigned long long device = 0, inode = 0;
    long long size = -1;  // -1: no such regular file
    long long modified = 0, changed = 0;  // nanoseconds since the epoch
    bool settled = false;

    bool exists() const { return size >= 0; }
    bool sameFile(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
               changed == o.changed;
    }
};

class FileUtils {
public:
    static FileUtils* getInstance();

    // The folder that holds res/; search folders that are not absolute are taken relative to it.
    // A relative folder is taken against the current folder now.
    void setContentRoot(const std::string& dir);
    const std::string& getContentRoot() const { return root_; }
    void setSearchPaths(const std::vector<std::string>& folders);
    const std::vector<std::string>& getSearchPaths() const { return search_; }

    // An absolute name is taken as it is. Otherwise the name is looked up in each search folder in
    // order, then at the content root. "" when found nowhere. Where a name was found is kept until
    // the search folders or the content root are set again, and checked there (one stat) each
    // time: a file gone from there is looked up afresh, a missing one is looked for again each
    // time, but one added later to an earlier folder is seen only once the folders are set again.
    std::string fullPathForFilename(const std::string& name) const;
    // The same lookup, also handing back the stamp of the file found (no second stat).
    std::string fullPathForFilename(const std::string& name, FileStamp& stamp) const;
    bool isFileExist(const std::string& name) const;
    // The whole file; "" (with a log line naming the file) when it is missing or unreadable.
    std::string getStringFromFile(const std::string& name) const;
    // Like getStringFromFile; false when missing.
    bool getDataFromFile(const std::string& name, std::vector<uint8_t>& out) const;
    // The stamp of the file at an absolute path (one stat); exists() is false when it is not a
    // regular file there.
    static FileStamp stampOf(const std::string& path);

    // The folder for the settings store and saved pictures, ending in '/'; created when set. A
    // scratch folder is removed when the run ends (a headless run's own): nothing written there
    // has to survive a crash, so the settings store in it skips its syncs.
    void setWritablePath(const std::string& dir, bool scratch = false);
    std::string getWritablePath() const;
    bool isWritablePathScratch() const;
    // The folder for what can be made again (memos of slow look-ups), ending in '/'; created when
    // set. The writable folder while none is set.
    void setCachePath(const std::string& dir);
    std::string getCachePath() const;

    // Writes `data` to `path` through a temporary file in the same folder, synced and then renamed
    // over `path`, so readers see the old file or the whole new one. Only nothing or a regular file
    // is replaced. False, with a log line, when any step fails (the old file is then untouched and
    // the temporary removed). Any thread.
    static bool writeFileAtomically(const std::string& path, const std::string& data);

private:
    FileUtils();
    // Where `name` was found last; "" when it was not (or was forgotten).
    std::string remembered(const std::string& name) const;
    void forget(const std::string& name) const;
    // The lookup through every folder (a stat each until found); what it finds is remembered.
    std::string search(const std::string& name, FileStamp& stamp) const;
    template <class Bytes>
    bool readNamed(const std::string& name, Bytes& out) const;

    static constexpr std::size_t kMostRemembered = 1024;  // far more than the game's content files
    mutable std::mutex mutex_;
    std::string root_;
    std::vector<std::string> search_;
    mutable std::unordered_map<std::string, std::string> found_;  // name -> full path where found
    std::string writable_;
    bool scratch_ = false;
    std::string cache_;
};

}  // namespace engine
