// The desktop's settings back end: one SQLite file, one table, every write a synchronous commit
// in write-ahead-log mode. The only unit that sees <sqlite3.h>.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/StoreBackend.h"

namespace engine {

// A file that is not a database, is damaged or holds another schema is renamed to
// "<path>.broken-<n>" (with its journal files), one log line names both paths, and the store
// starts empty in a fresh file. A file that cannot be opened for writing (a read-only folder, a
// full disk) is never set aside: it is read as it is, and open() says readOnly.
class SqliteStore final : public StoreBackend {
public:
    // `durable`: every commit is synced (see makeStoreBackend).
    explicit SqliteStore(std::string path, bool durable = true);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    Access open(const std::function<void(std::string_view, const StoreValue&)>& row, std::string& why) override;
    bool write(std::span<const StoreRow> rows, std::string& why) override;
    const std::string& where() const override { return path_; }

    struct Db;  // a connection and its prepared statements

private:
    bool setAside(std::unique_ptr<Db> damaged, const std::string& why);

    std::string path_;
    bool durable_;
    std::unique_ptr<Db> db_;  // set while open() last returned readWrite
    bool saidStuck_ = false;  // a damaged file that could not be renamed was logged
};

}  // namespace engine
