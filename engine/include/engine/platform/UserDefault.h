// Persisted settings store: bool, int, float and double values by key, kept by a back end
// (a SQLite file on the desktop). Reads see the latest write at once; only flush() makes writes
// durable, all of them in one commit; a store that cannot write keeps trying, every few seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/SettingKey.h"
#include "engine/platform/StoreBackend.h"

namespace engine {

// One store per file. Not thread safe: create, use and destroy it on one thread (the engine
// thread); other threads hand their writes over with runOnMainThread. The back end's own
// locking (SQLite's on the desktop) keeps a second store on the same file (another process, the
// Java side) consistent.
//
// Keys are short ASCII strings; a key holds one value of one type. A read with a type other
// than the one last written returns the read's default, as does a key never written.
// A null key reads as the default and is not written.
//
// I/O failures never throw. A store that cannot be written (a read-only folder, a full disk,
// a file that cannot be opened) keeps its changes in memory and tries again at its flushes, no
// more often than every kRetrySeconds, and at flushNow(); the first write that works stores every
// change made meanwhile in one commit. One log line says when writing starts failing, one when
// it works again. What the back end does with damaged content is its own (see SqliteStore.h).
class UserDefault {
public:
    // Least time between two tries of a store that cannot be written, in seconds.
    static constexpr double kRetrySeconds = 5.0;

    // Opens or creates the store at `path` (its folders are created if missing) with the
    // build's back end, and loads every stored key.
    explicit UserDefault(std::string path);
    // The same on a given back end; `monotonicSeconds` (default: the steady clock) times the
    // retries.
    explicit UserDefault(std::unique_ptr<StoreBackend> backend, std::function<double()> monotonicSeconds = {});
    // Closes the file. Writes not yet flushed are dropped, as a killed process would drop them.
    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    bool getBoolForKey(const char* key, bool defaultValue) const;
    int32_t getIntegerForKey(const char* key, int32_t defaultValue) const;
    float getFloatForKey(const char* key, float defaultValue) const;
    double getDoubleForKey(const char* key, double defaultValue) const;

    // Each write replaces the key's value and type in memory and marks it for the next flush.
    // Writing the value a key already holds durably costs nothing at flush.
    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int32_t value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);

    // The same through a typed key: its type and default come with it. The value must be exactly
    // the key's type (no silent conversion from a neighbouring type).
    template <typename T>
    T get(const SettingKey<T>& key) const {
        if constexpr (std::is_same_v<T, bool>) return getBoolForKey(key.name, key.defaultValue);
        else if constexpr (std::is_same_v<T, int32_t>) return getIntegerForKey(key.name, key.defaultValue);
        else if constexpr (std::is_same_v<T, float>) return getFloatForKey(key.name, key.defaultValue);
        else return getDoubleForKey(key.name, key.defaultValue);
    }
    template <typename T, typename V>
        requires std::is_same_v<T, V>
    void set(const SettingKey<T>& key, V value) {
        if constexpr (std::is_same_v<T, bool>) setBoolForKey(key.name, value);
        else if constexpr (std::is_same_v<T, int32_t>) setIntegerForKey(key.name, value);
        else if constexpr (std::is_same_v<T, float>) setFloatForKey(key.name, value);
        else setDoubleForKey(key.name, value);
    }

    // Makes every write since the last successful flush durable in one transaction
    // (synchronous commit): after a crash or a kill the file holds all of them or none.
    // Returns false and keeps the writes pending when they cannot be written; while writing
    // fails, a flush within kRetrySeconds of the last try returns false without trying.
    // True when there was nothing to write.
    bool flush();
    // As flush(), but tries now even within kRetrySeconds of the last try: for the moment the
    // app goes to the background, after which the process may be killed without a word.
    bool flushNow();

    // True from the moment the store finds it cannot write (at open or at a flush) until a
    // write, or a try with nothing pending, works again: what the player is told as "progress
    // cannot be saved".
    bool isWriteFailing() const;

    // The path given at construction (the back end's where()).
    const std::string& path() const;
    // Number of keys written since the last successful flush.
    size_t pendingCount() const;

private:
    using Value = StoreValue;
    struct Entry {
        Value value;
        bool dirty = false;  // changed since the last successful flush
    };

    template <typename T>
    T get(const char* key, T defaultValue) const;
    template <typename T>
    void set(const char* key, T value);
    bool open();
    bool attempt(bool now);
    bool writeDirty();
    void startFailing(const std::string& what);
    void stopFailing();

    using Entries = std::map<std::string, Entry, std::less<>>;

    std::unique_ptr<StoreBackend> backend_;
    std::function<double()> seconds_;  // monotonic, for the retry interval
    Entries entries_;                     // every key, loaded at open; entries are never erased
    std::vector<Entries::iterator> dirty_;  // the entries with dirty set, in first-write order
    bool writable_ = false;               // the back end's last open() returned readWrite
    bool failing_ = false;                // see isWriteFailing()
    double lastTry_ = 0.0;                // when the last failed open or write was, by seconds_
};

}  // namespace engine
