// Where a settings store keeps its rows between runs: the interface a persistence back end
// implements (SQLite on the desktop, IndexedDB in the browser). The store above it holds the values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// One stored value; the alternatives' order is the stored type number (bool 0 ... double 3).
using StoreValue = std::variant<bool, int32_t, float, double>;

// A row handed to write(); the key's characters belong to the store and are valid for the call only.
struct StoreRow {
    std::string_view key;
    StoreValue value;
};

// A back end is used on one thread, by one store. It decides what its medium's faults mean
// (a damaged file is set aside and logged by the back end itself); the store decides when to
// write, when to try again and what to tell the player.
class StoreBackend {
public:
    // What open() achieved.
    enum class Access {
        readWrite,  // rows loaded; write() may be called
        readOnly,   // the stored rows could be read, but nothing can be written (read-only folder, full disk)
        none,       // nothing could be read or written; the store starts from defaults
    };

    virtual ~StoreBackend() = default;

    // Opens the medium, creating an empty store where there is none, and hands every stored row
    // to `row` (in no particular order). A row whose key or value cannot be read is skipped.
    // Anything but readWrite sets `why` to a short reason for the log. The store calls open()
    // again, later, while it did not return readWrite: a back end must then release whatever
    // the last call left and start over.
    virtual Access open(const std::function<void(std::string_view key, const StoreValue& value)>& row,
                        std::string& why) = 0;

    // Writes `rows` (each key at most once) as one transaction, replacing those keys' rows.
    // Only called after open() returned readWrite. Returns true only once the transaction is
    // durable: a kill of the process or a power cut after the return keeps every row, and one at
    // any moment before it keeps all of them or none (what was stored before stays readable).
    // On false, `why` says why and the store keeps the rows, to write them again with whatever
    // changed meanwhile; the failed transaction may still show later (a failed sync can leave it
    // complete), which is harmless since the same rows are written again.
    virtual bool write(std::span<const StoreRow> rows, std::string& why) = 0;

    // A short name of where the rows live (a file path), for log lines.
    virtual const std::string& where() const = 0;
};

// The build's back end for a store at `path` (a file path on the desktop; the browser's back
// end takes it as the database's name). Opens nothing yet. A store that need not be `durable`
// (its folder is thrown away at the end of the run) may skip the syncs and the journal files that
// make a commit survive a crash; its commits are still all-or-nothing while the process lives.
std::unique_ptr<StoreBackend> makeStoreBackend(std::string path, bool durable = true);

}  // namespace engine
