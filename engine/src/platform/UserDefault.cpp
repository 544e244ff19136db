#include "engine/platform/UserDefault.h"

#include <sqlite3.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/platform/Log.h"

namespace engine {

namespace {

// The file holds one table; the application id and version in the header tell our file
// from any other SQLite database that happens to sit at the same path.
constexpr int kApplicationId = 0x56454C55;  // "VELU"
constexpr int kSchemaVersion = 1;
constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

// Stored in the type column; the order matches UserDefault::Value's alternatives.
enum StoredType : int { kBool = 0, kInt = 1, kFloat = 2, kDouble = 3 };

// SQLite reports a file that is not ours to read as one of these; anything else (busy,
// permissions, I/O) says nothing about the file's content and must not get it set aside.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// A file: URI for `path`, so query parameters can ask for read-only access. Everything but the
// unreserved characters and '/' is percent-encoded, which keeps '?', '#' and '%' in names intact.
std::string fileUri(const std::string& path, const char* query) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + query;
}

std::string describe(sqlite3* conn, int rc) {
    std::string why = conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc);
    return why + " (code " + std::to_string(rc) + ")";
}

bool sameBits(const std::variant<bool, int32_t, float, double>& a,
              const std::variant<bool, int32_t, float, double>& b) {
    if (a.index() != b.index()) return false;
    switch (a.index()) {
        case kBool: return std::get<bool>(a) == std::get<bool>(b);
        case kInt: return std::get<int32_t>(a) == std::get<int32_t>(b);
        case kFloat: return std::bit_cast<uint32_t>(std::get<float>(a)) == std::bit_cast<uint32_t>(std::get<float>(b));
        default: return std::bit_cast<uint64_t>(std::get<double>(a)) == std::bit_cast<uint64_t>(std::get<double>(b));
    }
}

}  // namespace

struct UserDefault::Db {
    sqlite3* conn = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;

    Db() = default;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db() {
        for (sqlite3_stmt* s : {begin, commit, rollback, upsert}) sqlite3_finalize(s);
        sqlite3_close(conn);
    }

    // Runs `sql` (one statement) and hands each row to `row`; returns the SQLite code.
    template <typename RowFn>
    int query(const char* sql, RowFn&& row) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(conn, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    int exec(const char* sql) { return sqlite3_exec(conn, sql, nullptr, nullptr, nullptr); }

    int prepare(const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(conn, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    }

    // Steps a reusable statement once and makes it ready for the next use.
    static int run(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc;
    }
};

UserDefault::UserDefault(std::string path) : path_(std::move(path)) { open(); }

UserDefault::~UserDefault() = default;

const std::string& UserDefault::path() const { return path_; }

size_t UserDefault::pendingCount() const { return dirty_.size(); }

void UserDefault::open() {
    std::filesystem::path parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) log("UserDefault: cannot create folder %s: %s", parent.c_str(), ec.message().c_str());
    }
    // A damaged file gets one chance to be set aside; a fresh file that fails too is not
    // a content problem, so the store goes on in memory.
    std::string why;
    for (int attempt = 0; attempt < 2; ++attempt) {
        why.clear();
        if (load(false, why)) return;
        entries_.clear();
        if (!db_ || attempt > 0) break;
        if (!setAside(why)) break;  // already logged
    }
    db_.reset();
    // A read-only folder or a full disk says nothing about the file: the progress in it is still
    // good, so read it, and keep what changes from now on in memory.
    std::string whyNotRead;
    if (load(true, whyNotRead)) {
        log("UserDefault: settings file %s cannot be written (%s); its settings are read, and changes are kept "
            "in memory only",
            path_.c_str(), why.c_str());
        return;
    }
    entries_.clear();
    log("UserDefault: cannot open settings file %s (%s); settings are kept in memory only", path_.c_str(),
        why.c_str());
}

// Opens the connection, checks the file is our store (creating the schema in an empty
// one) and loads every key. On failure `why` says why, and db_ is left set only when the
// file's content is at fault. Read-only, it only reads what an existing file holds, never
// writes to it and never leaves db_ set: the store then works in memory.
bool UserDefault::load(bool readOnly, std::string& why) {
    auto db = std::make_unique<Db>();
    int rc = SQLITE_CANTOPEN;
    if (!readOnly) {
        rc = sqlite3_open_v2(path_.c_str(), &db->conn,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    } else {
        // Plain read-only access needs the shared-memory index beside the file, which a
        // read-only folder or a full disk may not let it make; then read the file as it is
        // (a log left by a crash is not seen, but nothing is written either).
        for (const char* query : {"mode=ro", "immutable=1"}) {
            sqlite3_close(db->conn);
            db->conn = nullptr;
            rc = sqlite3_open_v2(fileUri(path_, query).c_str(), &db->conn,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc == SQLITE_OK) rc = db->query("SELECT count(*) FROM sqlite_master", [](sqlite3_stmt*) {});
            if (rc == SQLITE_OK) break;
        }
    }
    auto fail = [&](int code) {
        why = describe(db->conn, code);
        if (isDamage(code) && !readOnly) db_ = std::move(db);
        else db_.reset();
        return false;
    };
    auto damaged = [&](std::string reason) {
        why = std::move(reason);
        if (!readOnly) db_ = std::move(db);
        return false;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db->conn, 1);
    sqlite3_busy_timeout(db->conn, 2000);
    if (!readOnly && sqlite3_db_readonly(db->conn, "main") == 1) {
        // SQLite fell back to reading a write-protected file: say so now, not at the first flush.
        why = "the file can only be read";
        db_.reset();
        return false;
    }

    if (!readOnly && (rc = db->exec("PRAGMA synchronous=FULL")) != SQLITE_OK) return fail(rc);

    std::string check;
    rc = db->query("PRAGMA quick_check(1)", [&](sqlite3_stmt* s) {
        if (const unsigned char* t = sqlite3_column_text(s, 0)) check = reinterpret_cast<const char*>(t);
    });
    if (rc != SQLITE_OK) return fail(rc);
    if (check != "ok") return damaged("integrity check: " + check);

    // Only reads until the file is known to be ours (or empty): a foreign file is set
    // aside exactly as it was found.
    int appId = 0, version = 0, objects = 0;
    std::string tableSql;
    auto inspect = [&] {
        objects = 0;
        tableSql.clear();
        int code = db->query("PRAGMA application_id", [&](sqlite3_stmt* s) { appId = sqlite3_column_int(s, 0); });
        if (code == SQLITE_OK)
            code = db->query("PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int(s, 0); });
        if (code == SQLITE_OK)
            code = db->query("SELECT name, sql FROM sqlite_master", [&](sqlite3_stmt* s) {
                ++objects;
                const unsigned char* name = sqlite3_column_text(s, 0);
                const unsigned char* sql = sqlite3_column_text(s, 1);
                if (name && sql && std::string(reinterpret_cast<const char*>(name)) == "settings")
                    tableSql = reinterpret_cast<const char*>(sql);
            });
        return code;
    };
    auto isEmpty = [&] { return objects == 0 && appId == 0 && version == 0; };
    auto isOurs = [&] {
        return appId == kApplicationId && version == kSchemaVersion && objects == 1 && tableSql == kCreateTable;
    };
    auto foreign = [&] {
        return "not a settings store: application id " + std::to_string(appId) + ", version " +
               std::to_string(version) + ", " + std::to_string(objects) + " schema objects";
    };
    if ((rc = inspect()) != SQLITE_OK) return fail(rc);
    if (!isEmpty() && !isOurs()) return damaged(foreign());
    if (readOnly && isEmpty()) return true;  // nothing stored yet, and no table can be made

    // WAL with full sync: a commit is durable when COMMIT returns, and a kill at any point
    // leaves either the old or the new state, recovered on the next open.
    std::string mode;
    if (!readOnly) {
        rc = db->query("PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) {
            if (const unsigned char* t = sqlite3_column_text(s, 0)) mode = reinterpret_cast<const char*>(t);
        });
        if (rc != SQLITE_OK) return fail(rc);
        if (mode != "wal") log("UserDefault: %s uses journal mode %s (WAL unavailable)", path_.c_str(), mode.c_str());
    }

    if (!readOnly && isEmpty()) {
        // Look again under the write lock, so two processes opening a new file at the same
        // time do not both create the table.
        if ((rc = db->exec("BEGIN IMMEDIATE")) == SQLITE_OK && (rc = inspect()) == SQLITE_OK) {
            if (isEmpty()) {
                std::string create = std::string(kCreateTable) + "; PRAGMA application_id=" +
                                     std::to_string(kApplicationId) + "; PRAGMA user_version=" +
                                     std::to_string(kSchemaVersion) + ";";
                rc = db->exec(create.c_str());
            } else if (!isOurs()) {
                db->exec("ROLLBACK");
                return damaged(foreign());
            }
        }
        if (rc == SQLITE_OK) rc = db->exec("COMMIT");
        if (rc != SQLITE_OK) {
            if (!sqlite3_get_autocommit(db->conn)) db->exec("ROLLBACK");
            return fail(rc);
        }
    }

    int skipped = 0;
    rc = db->query("SELECT key, type, value FROM settings", [&](sqlite3_stmt* s) {
        const unsigned char* keyText = sqlite3_column_text(s, 0);
        int type = sqlite3_column_int(s, 1);
        int valueType = sqlite3_column_type(s, 2);
        sqlite3_int64 i = sqlite3_column_int64(s, 2);
        double d = sqlite3_column_double(s, 2);
        bool isReal = valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER;
        Value value;
        if (!keyText) {
            ++skipped;
            return;
        } else if (type == kBool && valueType == SQLITE_INTEGER && (i == 0 || i == 1)) {
            value = i == 1;
        } else if (type == kInt && valueType == SQLITE_INTEGER && i >= std::numeric_limits<int32_t>::min() &&
                   i <= std::numeric_limits<int32_t>::max()) {
            value = static_cast<int32_t>(i);
        } else if (type == kFloat && (isReal || valueType == SQLITE_NULL)) {
            // SQLite keeps NaN as NULL.
            value = valueType == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(d);
        } else if (type == kDouble && (isReal || valueType == SQLITE_NULL)) {
            value = valueType == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN() : d;
        } else {
            ++skipped;
            return;
        }
        entries_[reinterpret_cast<const char*>(keyText)] = Entry{value, false};
    });
    if (rc != SQLITE_OK) return fail(rc);
    if (skipped > 0) log("UserDefault: %s: ignored %d unreadable rows", path_.c_str(), skipped);
    if (readOnly) return true;  // the connection closes here: nothing will be written through it

    for (auto [sql, stmt] : {std::pair{"BEGIN IMMEDIATE", &db->begin}, std::pair{"COMMIT", &db->commit},
                             std::pair{"ROLLBACK", &db->rollback},
                             std::pair{"INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)",
                                       &db->upsert}}) {
        if ((rc = db->prepare(sql, stmt)) != SQLITE_OK) return fail(rc);
    }
    db_ = std::move(db);
    return true;
}

// Moves the damaged file and its journals out of the way under the first free
// "<path>.broken-<n>" name, keeping them for a bug report.
bool UserDefault::setAside(const std::string& why) {
    namespace fs = std::filesystem;
    // Closing would otherwise checkpoint the log into the damaged file and delete it.
    if (db_) sqlite3_db_config(db_->conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db_.reset();
    std::error_code ec;
    std::string target;
    for (int n = 1;; ++n) {
        target = path_ + ".broken-" + std::to_string(n);
        if (!fs::exists(target, ec) && !fs::exists(target + "-wal", ec)) break;
    }
    fs::rename(path_, target, ec);
    if (ec) {
        log("UserDefault: settings file %s is damaged (%s) and cannot be renamed to %s: %s", path_.c_str(),
            why.c_str(), target.c_str(), ec.message().c_str());
        return false;
    }
    // A stale log must not be replayed into the fresh file: one with content goes with the
    // damaged file, an empty one and the shared-memory index (rebuilt from the log) go away.
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        std::string from = path_ + suffix;
        if (!fs::exists(from, ec)) continue;
        bool keep = std::string(suffix) != "-shm" && fs::file_size(from, ec) > 0;
        if (keep) fs::rename(from, target + suffix, ec);
        if (!keep || ec) fs::remove(from, ec);
    }
    log("UserDefault: settings file %s is damaged (%s); set aside as %s, starting empty", path_.c_str(),
        why.c_str(), target.c_str());
    return true;
}

template <typename T>
T UserDefault::get(const char* key, T defaultValue) const {
    if (!key) return defaultValue;
    auto it = entries_.find(key);
    if (it == entries_.end()) return defaultValue;
    const T* value = std::get_if<T>(&it->second.value);
    return value ? *value : defaultValue;
}

template <typename T>
void UserDefault::set(const char* key, T value) {
    if (!key) {
        log("UserDefault: write with a null key ignored");
        return;
    }
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        it = entries_.emplace(key, Entry{value, false}).first;
    } else {
        if (!it->second.dirty && sameBits(it->second.value, Value(value))) return;
        it->second.value = value;
    }
    if (!it->second.dirty) {
        it->second.dirty = true;
        dirty_.push_back(it);
    }
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) const { return get(key, defaultValue); }
int32_t UserDefault::getIntegerForKey(const char* key, int32_t defaultValue) const { return get(key, defaultValue); }
float UserDefault::getFloatForKey(const char* key, float defaultValue) const { return get(key, defaultValue); }
double UserDefault::getDoubleForKey(const char* key, double defaultValue) const { return get(key, defaultValue); }

void UserDefault::setBoolForKey(const char* key, bool value) { set(key, value); }
void UserDefault::setIntegerForKey(const char* key, int32_t value) { set(key, value); }
void UserDefault::setFloatForKey(const char* key, float value) { set(key, value); }
void UserDefault::setDoubleForKey(const char* key, double value) { set(key, value); }

bool UserDefault::flush() {
    if (dirty_.empty()) return true;
    if (!db_) return false;  // the open said why, once; the writes stay in memory
    sqlite3_stmt* upsert = db_->upsert;
    int rc = Db::run(db_->begin);
    for (size_t i = 0; rc == SQLITE_DONE && i < dirty_.size(); ++i) {
        const std::string& key = dirty_[i]->first;  // lives as long as the store
        const Value& value = dirty_[i]->second.value;
        sqlite3_bind_text(upsert, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, static_cast<int>(value.index()));
        switch (value.index()) {
            case kBool: sqlite3_bind_int(upsert, 3, std::get<bool>(value) ? 1 : 0); break;
            case kInt: sqlite3_bind_int(upsert, 3, std::get<int32_t>(value)); break;
            case kFloat: sqlite3_bind_double(upsert, 3, std::get<float>(value)); break;
            default: sqlite3_bind_double(upsert, 3, std::get<double>(value)); break;
        }
        rc = Db::run(upsert);
    }
    if (rc == SQLITE_DONE) rc = Db::run(db_->commit);
    if (rc != SQLITE_DONE) {
        std::string why = describe(db_->conn, rc);
        if (!sqlite3_get_autocommit(db_->conn)) Db::run(db_->rollback);
        log("UserDefault: flush of %zu keys to %s failed: %s; kept pending", dirty_.size(), path_.c_str(),
            why.c_str());
        return false;
    }
    for (auto it : dirty_) it->second.dirty = false;
    dirty_.clear();
    return true;
}

}  // namespace engine
