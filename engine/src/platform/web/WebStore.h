// The browser's settings back end: the whole store as one JSON value in the page's localStorage,
// under the key "velumine:" + the path the host gives (its writable folder, one per `?data=NAME`
// run, so runs keep apart).
//
// How a flush becomes durable: write() builds the complete new store and hands it to
// localStorage.setItem, which is synchronous and replaces the one value whole: when it returns,
// the browser holds every row of the flush or, when it throws (quota), none of them and the old
// value stays. The browser process keeps the value for the origin and writes it to its own disk
// store itself, so it outlives a reload, a closed tab and a killed page; write() returns true only
// after setItem returned. IndexedDB would be the roomier store, but its commits are only known
// through a later event, and the engine's flush is synchronous (no asyncify here): a flush could
// not say it had been acknowledged.
//
// Before each write the stored value is read again and the rows are laid over it, so two tabs of
// the same run lose only a key both changed, as two processes on one SQLite file would.
// A stored value that is not ours is set aside under "<key>.broken-<n>" (one log line names both)
// and the store starts empty. Storage the browser refuses (private browsing, a sandboxed frame,
// storage switched off) makes open() say none, and the page is told: Module.velumineStorage is
// {kept: false, reason} and the window gets a "velumine-storage" event, so the page can show
// that progress will not be kept; both turn to {kept: true} once a write works.
#pragma once

#include <map>
#include <string>

#include "engine/platform/StoreBackend.h"

namespace engine {

class WebStore final : public StoreBackend {
public:
    explicit WebStore(std::string path);

    Access open(const std::function<void(std::string_view, const StoreValue&)>& row, std::string& why) override;
    bool write(std::span<const StoreRow> rows, std::string& why) override;
    const std::string& where() const override { return path_; }

    // The localStorage key of the store at `path`.
    static std::string storageKey(const std::string& path);

private:
    void tellPage(bool kept, const std::string& why);

    std::string path_;
    std::string key_;
    std::map<std::string, StoreValue, std::less<>> rows_;  // as the last open or write left them
    int told_ = -1;               // what the page was last told: -1 nothing, 0 not kept, 1 kept
};

}  // namespace engine
