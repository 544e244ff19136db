#include "SqliteStore.h"

#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/platform/Log.h"

namespace engine {

namespace {

// The file holds one table; the application id and version in the header tell our file
// from any other SQLite database that happens to sit at the same path.
constexpr int kApplicationId = 0x56454C55;  // "VELU"
constexpr int kSchemaVersion = 1;
constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

// Stored in the type column: StoreValue's alternative index.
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

// What one step of opening found. Damage is about the file's content (it gets set aside); a
// failure is about access (permissions, space, locks) and leaves the file alone.
struct Verdict {
    enum Kind { ok, damage, failure } kind = ok;
    std::string why;
    explicit operator bool() const { return kind == ok; }
};

Verdict damaged(std::string why) { return {Verdict::damage, std::move(why)}; }

// What the file holds, judged only by reading: a foreign file is set aside as it was found.
struct Shape {
    enum Kind { empty, ours, foreign } kind = empty;
    std::string description;
};

using Rows = std::vector<std::pair<std::string, StoreValue>>;

// A stored row's value, or nothing when its type and value do not go together.
std::optional<StoreValue> decodeValue(int type, sqlite3_stmt* s, int column) {
    int valueType = sqlite3_column_type(s, column);
    sqlite3_int64 i = sqlite3_column_int64(s, column);
    double d = sqlite3_column_double(s, column);
    bool isReal = valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER;
    switch (type) {
        case kBool:
            if (valueType == SQLITE_INTEGER && (i == 0 || i == 1)) return StoreValue(i == 1);
            break;
        case kInt:
            if (valueType == SQLITE_INTEGER && i >= std::numeric_limits<int32_t>::min() &&
                i <= std::numeric_limits<int32_t>::max())
                return StoreValue(static_cast<int32_t>(i));
            break;
        // SQLite keeps NaN as NULL.
        case kFloat:
            if (valueType == SQLITE_NULL) return StoreValue(std::numeric_limits<float>::quiet_NaN());
            if (isReal) return StoreValue(static_cast<float>(d));
            break;
        case kDouble:
            if (valueType == SQLITE_NULL) return StoreValue(std::numeric_limits<double>::quiet_NaN());
            if (isReal) return StoreValue(d);
            break;
    }
    return std::nullopt;
}

}  // namespace

struct SqliteStore::Db {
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

    Verdict verdict(int rc) const {
        if (rc == SQLITE_OK) return {};
        return {isDamage(rc) ? Verdict::damage : Verdict::failure, describe(conn, rc)};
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

    // Steps a reusable statement once and makes it ready for the next use.
    static int run(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc;
    }

    // ---- the steps of opening, in order ----

    // Read-write opens or creates the file. Read-only needs the shared-memory index beside the
    // file, which a read-only folder or a full disk may not let it make; then the file is read as
    // it is (a log left by a crash is not seen, but nothing is written either).
    Verdict connect(const std::string& path, bool readOnly, bool durable) {
        int rc = SQLITE_CANTOPEN;
        if (!readOnly) {
            rc = sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        } else {
            for (const char* query : {"mode=ro", "immutable=1"}) {
                sqlite3_close(conn);
                conn = nullptr;
                rc = sqlite3_open_v2(fileUri(path, query).c_str(), &conn,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
                if (rc == SQLITE_OK) rc = this->query("SELECT count(*) FROM sqlite_master", [](sqlite3_stmt*) {});
                if (rc == SQLITE_OK) break;
            }
        }
        if (rc != SQLITE_OK) return verdict(rc);
        sqlite3_extended_result_codes(conn, 1);
        sqlite3_busy_timeout(conn, 2000);
        if (readOnly) return {};
        // SQLite falls back to reading a write-protected file: say so now, not at the first write.
        if (sqlite3_db_readonly(conn, "main") == 1) return {Verdict::failure, "the file can only be read"};
        // Without syncs a commit is still all-or-nothing; only a crash of the machine could lose it.
        return verdict(exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF"));
    }

    Verdict checkIntegrity() {
        std::string check;
        int rc = query("PRAGMA quick_check(1)", [&](sqlite3_stmt* s) {
            if (const unsigned char* t = sqlite3_column_text(s, 0)) check = reinterpret_cast<const char*>(t);
        });
        if (rc != SQLITE_OK) return verdict(rc);
        if (check != "ok") return damaged("integrity check: " + check);
        return {};
    }

    Verdict inspect(Shape& shape) {
        int appId = 0, version = 0, objects = 0;
        std::string tableSql;
        int rc = query("PRAGMA application_id", [&](sqlite3_stmt* s) { appId = sqlite3_column_int(s, 0); });
        if (rc == SQLITE_OK)
            rc = query("PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int(s, 0); });
        if (rc == SQLITE_OK)
            rc = query("SELECT name, sql FROM sqlite_master", [&](sqlite3_stmt* s) {
                ++objects;
                const unsigned char* name = sqlite3_column_text(s, 0);
                const unsigned char* sql = sqlite3_column_text(s, 1);
                if (name && sql && std::string(reinterpret_cast<const char*>(name)) == "settings")
                    tableSql = reinterpret_cast<const char*>(sql);
            });
        if (rc != SQLITE_OK) return verdict(rc);
        if (objects == 0 && appId == 0 && version == 0) {
            shape = {Shape::empty, {}};
        } else if (appId == kApplicationId && version == kSchemaVersion && objects == 1 && tableSql == kCreateTable) {
            shape = {Shape::ours, {}};
        } else {
            shape = {Shape::foreign, "not a settings store: application id " + std::to_string(appId) + ", version " +
                                         std::to_string(version) + ", " + std::to_string(objects) +
                                         " schema objects"};
        }
        return {};
    }

    // Durable: WAL with full sync. A commit is durable when COMMIT returns, and a kill at any
    // point leaves either the old or the new state, recovered on the next open.
    // Not durable (the folder is thrown away at the end of the run): the rollback journal is
    // kept in memory, so no journal, log or index file is made beside the store, a third of a
    // millisecond of file work at every headless start. A commit is still all-or-nothing while
    // the process lives; only a crash could damage the file, in a folder nobody opens again.
    Verdict useJournal(const std::string& path, bool durable) {
        std::string mode;
        int rc = query(durable ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=MEMORY", [&](sqlite3_stmt* s) {
            if (const unsigned char* t = sqlite3_column_text(s, 0)) mode = reinterpret_cast<const char*>(t);
        });
        if (rc != SQLITE_OK) return verdict(rc);
        if (mode != (durable ? "wal" : "memory"))
            log("UserDefault: %s uses journal mode %s (%s unavailable)", path.c_str(), mode.c_str(),
                durable ? "WAL" : "memory");
        return {};
    }

    // Creates the table in an empty file. It looks again under the write lock, so two processes
    // opening a new file at the same time do not both create it.
    Verdict makeSchema() {
        Shape shape;
        Verdict v = verdict(exec("BEGIN IMMEDIATE"));
        if (v) v = inspect(shape);
        if (v && shape.kind == Shape::empty) {
            std::string create = std::string(kCreateTable) + "; PRAGMA application_id=" +
                                 std::to_string(kApplicationId) + "; PRAGMA user_version=" +
                                 std::to_string(kSchemaVersion) + ";";
            v = verdict(exec(create.c_str()));
        } else if (v && shape.kind == Shape::foreign) {
            v = damaged(shape.description);
        }
        if (v) v = verdict(exec("COMMIT"));
        if (!v && !sqlite3_get_autocommit(conn)) exec("ROLLBACK");
        return v;
    }

    Verdict readRows(const std::string& path, Rows& rows) {
        int skipped = 0;
        int rc = query("SELECT key, type, value FROM settings", [&](sqlite3_stmt* s) {
            const unsigned char* key = sqlite3_column_text(s, 0);
            std::optional<StoreValue> value = key ? decodeValue(sqlite3_column_int(s, 1), s, 2) : std::nullopt;
            if (value) rows.emplace_back(reinterpret_cast<const char*>(key), *value);
            else ++skipped;
        });
        if (rc != SQLITE_OK) return verdict(rc);
        if (skipped > 0) log("UserDefault: %s: ignored %d unreadable rows", path.c_str(), skipped);
        return {};
    }

    Verdict prepareStatements() {
        for (auto [sql, stmt] : {std::pair{"BEGIN IMMEDIATE", &begin}, std::pair{"COMMIT", &commit},
                                 std::pair{"ROLLBACK", &rollback},
                                 std::pair{"INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)",
                                           &upsert}}) {
            int rc = sqlite3_prepare_v3(conn, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
            if (rc != SQLITE_OK) return verdict(rc);
        }
        return {};
    }
};

namespace {

// One try at opening `path`: the steps in order, stopping at the first that fails. `db` is left
// set, whatever the verdict, so a damaged file's connection can be closed the careful way.
// Read-only, it only reads what an existing file holds and never writes to it.
Verdict attempt(const std::string& path, bool readOnly, bool durable, std::unique_ptr<SqliteStore::Db>& db,
                Rows& rows) {
    db = std::make_unique<SqliteStore::Db>();
    rows.clear();
    Verdict v = db->connect(path, readOnly, durable);
    if (v) v = db->checkIntegrity();
    Shape shape;
    if (v) v = db->inspect(shape);
    if (v && shape.kind == Shape::foreign) v = damaged(shape.description);
    if (!v || (readOnly && shape.kind == Shape::empty)) return v;  // read-only, nothing stored yet
    if (!readOnly) v = db->useJournal(path, durable);
    if (v && !readOnly && shape.kind == Shape::empty) v = db->makeSchema();
    if (v) v = db->readRows(path, rows);
    if (v && !readOnly) v = db->prepareStatements();
    return v;
}

}  // namespace

SqliteStore::SqliteStore(std::string path, bool durable) : path_(std::move(path)), durable_(durable) {}

SqliteStore::~SqliteStore() = default;

// The one place that decides what a try's verdict means: damage gets the file set aside once
// and a fresh file; a failure to write falls back to reading; nothing readable starts empty.
StoreBackend::Access SqliteStore::open(const std::function<void(std::string_view, const StoreValue&)>& row,
                                       std::string& why) {
    db_.reset();
    std::string folderFault;
    std::filesystem::path parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) folderFault = "cannot create folder " + parent.string() + ": " + ec.message() + "; ";
    }
    std::unique_ptr<Db> db;
    Rows rows;
    Verdict v = attempt(path_, false, durable_, db, rows);
    // A fresh file that fails too is not a content problem, so it gets no second rename.
    if (v.kind == Verdict::damage && setAside(std::move(db), v.why)) v = attempt(path_, false, durable_, db, rows);
    Access access = Access::readWrite;
    if (v) {
        db_ = std::move(db);
    } else {
        why = folderFault + v.why;
        // A read-only folder or a full disk says nothing about the file: the progress in it is
        // still good, so read it.
        access = attempt(path_, true, durable_, db, rows) ? Access::readOnly : Access::none;
        db.reset();
        if (access == Access::none) rows.clear();
    }
    for (const auto& [key, value] : rows) row(key, value);
    return access;
}

bool SqliteStore::write(std::span<const StoreRow> rows, std::string& why) {
    if (!db_) {
        why = "the store is not open for writing";
        return false;
    }
    sqlite3_stmt* upsert = db_->upsert;
    int rc = Db::run(db_->begin);
    for (size_t i = 0; rc == SQLITE_DONE && i < rows.size(); ++i) {
        const StoreRow& r = rows[i];
        sqlite3_bind_text(upsert, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, static_cast<int>(r.value.index()));
        switch (r.value.index()) {
            case kBool: sqlite3_bind_int(upsert, 3, std::get<bool>(r.value) ? 1 : 0); break;
            case kInt: sqlite3_bind_int(upsert, 3, std::get<int32_t>(r.value)); break;
            case kFloat: sqlite3_bind_double(upsert, 3, std::get<float>(r.value)); break;
            default: sqlite3_bind_double(upsert, 3, std::get<double>(r.value)); break;
        }
        rc = Db::run(upsert);
    }
    sqlite3_clear_bindings(upsert);  // the keys' characters are the caller's
    if (rc == SQLITE_DONE) rc = Db::run(db_->commit);
    if (rc == SQLITE_DONE) return true;
    why = describe(db_->conn, rc);
    if (!sqlite3_get_autocommit(db_->conn)) Db::run(db_->rollback);
    return false;
}

// Moves the damaged file and its journals out of the way under the first free
// "<path>.broken-<n>" name, keeping them for a bug report.
bool SqliteStore::setAside(std::unique_ptr<Db> damaged, const std::string& why) {
    namespace fs = std::filesystem;
    // Closing would otherwise checkpoint the log into the damaged file and delete it.
    if (damaged && damaged->conn) sqlite3_db_config(damaged->conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    damaged.reset();
    std::error_code ec;
    std::string target;
    for (int n = 1;; ++n) {
        target = path_ + ".broken-" + std::to_string(n);
        if (!fs::exists(target, ec) && !fs::exists(target + "-wal", ec)) break;
    }
    fs::rename(path_, target, ec);
    if (ec) {
        // Said once: the store tries to open again every few seconds while it cannot write.
        if (!saidStuck_)
            log("UserDefault: settings file %s is damaged (%s) and cannot be renamed to %s: %s", path_.c_str(),
                why.c_str(), target.c_str(), ec.message().c_str());
        saidStuck_ = true;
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

std::unique_ptr<StoreBackend> makeStoreBackend(std::string path, bool durable) {
    return std::make_unique<SqliteStore>(std::move(path), durable);
}

}  // namespace engine
