// Persisted settings store: bool, int, float and double values by key, kept in a SQLite file.
// Reads see the latest write at once; only flush() makes writes durable, all of them in one commit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/platform/SettingKey.h"

namespace engine {

// One store per file. Not thread safe: create, use and destroy it on one thread (the engine
// thread); other threads hand their writes over with runOnMainThread. SQLite's own locking
// keeps a second store on the same file (another process, the Java side) consistent.
//
// Keys are short ASCII strings; a key holds one value of one type. A read with a type other
// than the one last written returns the read's default, as does a key never written.
// A null key reads as the default and is not written.
//
// A store file that is not a database, is damaged or holds another schema is renamed to
// "<path>.broken-<n>" (with its journal files), one log line names both paths, and the store
// starts empty. I/O failures never throw: they log a line and leave the writes pending.
// A file that cannot be opened for writing (a read-only folder, a full disk) is never set
// aside: its settings are read, one log line says so, and changes are kept in memory.
class UserDefault {
public:
    // Opens or creates the store at `path` (its folders are created if missing) and loads
    // every stored key. When the file cannot be opened for writing, its keys are read if it
    // can be read, and the store works in memory: each flush then keeps its writes pending
    // and returns false (the open logged why, once).
    explicit UserDefault(std::string path);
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
    // Returns false, logs a line and keeps the writes pending when the commit fails, so the
    // next flush tries them again. True when there was nothing to write.
    bool flush();

    // The file path given at construction.
    const std::string& path() const;
    // Number of keys written since the last successful flush.
    size_t pendingCount() const;

private:
    using Value = std::variant<bool, int32_t, float, double>;
    struct Entry {
        Value value;
        bool dirty = false;  // changed since the last successful flush
    };
    struct Db;  // the SQLite connection and its prepared statements

    template <typename T>
    T get(const char* key, T defaultValue) const;
    template <typename T>
    void set(const char* key, T value);
    void open();
    bool load(bool readOnly, std::string& why);
    bool setAside(const std::string& why);

    using Entries = std::map<std::string, Entry, std::less<>>;

    std::string path_;
    Entries entries_;                     // every key, loaded at open; entries are never erased
    std::vector<Entries::iterator> dirty_;  // the entries with dirty set, in first-write order
    std::unique_ptr<Db> db_;              // null when the file could not be opened
};

}  // namespace engine
