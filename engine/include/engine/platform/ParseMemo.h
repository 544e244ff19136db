// Results of parsing content, kept by the exact bytes they came from: a screen built again from
// an unchanged file skips the parse, while a changed file (other bytes) is parsed afresh, so a
// result is never stale. Only immutable results belong here. Bounded by the bytes of text kept,
// least recently used out first. Any thread.
// A result may also be kept by the settled stamp of the file it was read from: the same file,
// unchanged, then needs neither a read nor a comparison of its bytes (one stat says so).
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/platform/FileUtils.h"

namespace engine {

template <class T>
class ParseMemo {
public:
    explicit ParseMemo(std::size_t maxBytes = std::size_t(2) << 20) : maxBytes_(maxBytes) {}

    // The result kept for exactly these bytes; null when there is none.
    std::shared_ptr<const T> find(std::string_view bytes) {
        const std::size_t hash = std::hash<std::string_view>{}(bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->hash != hash || it->bytes != bytes) continue;
            entries_.splice(entries_.begin(), entries_, it);
            return it->value;
        }
        return nullptr;
    }

    void put(std::string_view bytes, std::shared_ptr<const T> value) {
        if (bytes.size() > maxBytes_) return;
        const std::size_t hash = std::hash<std::string_view>{}(bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_front(Entry{hash, std::string(bytes), std::move(value)});
        held_ += bytes.size();
        while (held_ > maxBytes_) {
            held_ -= entries_.back().bytes.size();
            entries_.pop_back();
        }
    }

    // The result kept for the file at `path` when it was put with this very stamp; null when
    // there is none or the file is not the one stamped then.
    std::shared_ptr<const T> findFile(const std::string& path, const FileStamp& stamp) {
        if (!stamp.exists()) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = files_.find(path);
        if (it == files_.end() || !it->second.stamp.sameFile(stamp)) return nullptr;
        return it->second.value;
    }

    // Keeps `value` as what the file at `path` reads as while it has `stamp`; only a settled
    // stamp is trusted (see FileStamp).
    void putFile(const std::string& path, const FileStamp& stamp, std::shared_ptr<const T> value) {
        if (!stamp.exists() || !stamp.settled) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (files_.size() >= kMostFiles && !files_.count(path)) files_.clear();
        files_[path] = FileEntry{stamp, std::move(value)};
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
        files_.clear();
        held_ = 0;
    }

private:
    struct Entry {
        std::size_t hash;
        std::string bytes;
        std::shared_ptr<const T> value;
    };
    struct FileEntry {
        FileStamp stamp;
        std::shared_ptr<const T> value;
    };
    static constexpr std::size_t kMostFiles = 512;  // far more than the game's content files
    std::mutex mutex_;
    std::unordered_map<std::string, FileEntry> files_;
    std::list<Entry> entries_;  // most recently used first
    std::size_t held_ = 0;
    const std::size_t maxBytes_;
};

}  // namespace engine
