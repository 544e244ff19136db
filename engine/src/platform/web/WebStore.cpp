/*
 * Keeps settings in the browser's localStorage as one JSON text per store, where each row is a
 * pair of type name and value. The JavaScript functions catch the browser's exceptions and hand
 * back number codes, which the C++ side turns into access levels and reasons. open() probes the
 * storage, reads and checks the text, and reports each row it accepted. write() reads the text
 * again, lays the new rows over it and stores the whole text in one call. Both also tell the page
 * whether settings are being kept.
 */
#include "WebStore.h"

#include <emscripten.h>

#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/platform/Log.h"

// 2: localStorage can be read and written; 1: read only (full); 0: refused. `why` gets the
// browser's reason otherwise.
EM_JS(int, velumine_js_store_access, (char* why, int capacity), {
    const probe = "velumine:probe";
    try {
        // Reading window.localStorage can itself throw where the browser blocks storage, so it
        // stays inside the try.
        const storage = window.localStorage;
        if (!storage) throw new Error("this browser has no localStorage");
        // Only a real write shows a full or refused storage. If it throws, the read below decides
        // between 1 and 0, and `why` keeps the reason of the failed write in both cases.
        storage.setItem(probe, "1");
        storage.removeItem(probe);
        return 2;
    } catch (e) {
        stringToUTF8(e && e.name ? e.name + ": " + e.message : String(e), why, capacity);
        try {
            window.localStorage.getItem(probe);
            return 1;
        } catch (e2) {
            return 0;
        }
    }
});

// The stored value's length in UTF-8 bytes, kept for velumine_js_store_take; -1 when there is
// none, -2 when it cannot be read.
EM_JS(int, velumine_js_store_peek, (const char* key), {
    try {
        const value = window.localStorage.getItem(UTF8ToString(key));
        if (value === null) return -1;
        // Parked so that the take call copies the very string measured here, even if another tab
        // changes the key in between. A peek that returns 0 or more is to be followed by one take,
        // which lets the string go.
        Module.velumineStorePeeked = value;
        return lengthBytesUTF8(value);
    } catch (e) {
        return -2;
    }
});

EM_JS(void, velumine_js_store_take, (char* out, int capacity), {
    stringToUTF8(Module.velumineStorePeeked || "", out, capacity);
    Module.velumineStorePeeked = null;
});

// 1 once setItem returned; 0 when it threw (`why` gets the reason).
EM_JS(int, velumine_js_store_put, (const char* key, const char* value, char* why, int capacity), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        stringToUTF8(e && e.name ? e.name + ": " + e.message : String(e), why, capacity);
        return 0;
    }
});

// Moves the value at `key` to "<key>.broken-<n>", the first free n; returns n, or 0 when it could
// not be moved (then the value stays where it is).
EM_JS(int, velumine_js_store_set_aside, (const char* key), {
    try {
        const storage = window.localStorage;
        const name = UTF8ToString(key);
        let n = 1;
        while (storage.getItem(name + ".broken-" + n) !== null) n++;
        // Copy first, remove second: if the copy throws, for example because there is no room for
        // a second one, the original is still at its key.
        storage.setItem(name + ".broken-" + n, storage.getItem(name));
        storage.removeItem(name);
        return n;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, velumine_js_store_tell, (int kept, const char* why), {
    const state = {kept: !!kept, reason: UTF8ToString(why)};
    Module.velumineStorage = state;
    try {
        window.dispatchEvent(new CustomEvent("velumine-storage", {detail: state}));
    } catch (e) {
    }
});

namespace engine {

namespace {

constexpr const char* kMarker = "velumine settings";
constexpr int kVersion = 1;
// Indexed by the alternative's position in StoreValue, and written into the stored text. After a
// rename, decode() would skip the rows saved under the old name.
constexpr const char* kTypeNames[] = {"bool", "int", "float", "double"};

using json = nlohmann::json;

// Numbers JSON cannot hold are written as words.
json number(double v) {
    // The JSON library would write these as null, which readNumber() turns down, so the row would
    // be lost on the next load.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
}

std::optional<double> readNumber(const json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<double>::infinity();
        if (s == "-inf") return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

json encode(const StoreValue& value) {
    switch (value.index()) {
        case 0: return json::array({kTypeNames[0], std::get<bool>(value)});
        case 1: return json::array({kTypeNames[1], std::get<int32_t>(value)});
        // The float widens to double without loss and decode() narrows it again: 0.1f is held as
        // 0.10000000149011612 and comes back as the same float.
        case 2: return json::array({kTypeNames[2], number(std::get<float>(value))});
        default: return json::array({kTypeNames[3], number(std::get<double>(value))});
    }
}

// A row as written by encode(); nothing for anything else (the row is skipped).
std::optional<StoreValue> decode(const json& row) {
    if (!row.is_array() || row.size() != 2 || !row[0].is_string()) return std::nullopt;
    const auto& type = row[0].get_ref<const std::string&>();
    const json& v = row[1];
    if (type == kTypeNames[0]) {
        if (!v.is_boolean()) return std::nullopt;
        return StoreValue{v.get<bool>()};
    }
    if (type == kTypeNames[1]) {
        if (!v.is_number_integer()) return std::nullopt;
        auto i = v.get<int64_t>();
        // A value such as 2147483648 drops the row instead of wrapping round to a negative
        // setting.
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return std::nullopt;
        return StoreValue{static_cast<int32_t>(i)};
    }
    auto d = readNumber(v);
    if (!d) return std::nullopt;
    if (type == kTypeNames[2]) return StoreValue{static_cast<float>(*d)};
    if (type == kTypeNames[3]) return StoreValue{*d};
    return std::nullopt;
}

using Rows = std::map<std::string, StoreValue, std::less<>>;

// The rows of a stored value of ours; nothing when the value is not one.
std::optional<Rows> parse(const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which is not an object, so
    // damaged and empty texts both leave at the next check.
    json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return std::nullopt;
    auto marker = doc.find("store");
    auto rows = doc.find("rows");
    if (marker == doc.end() || *marker != kMarker || rows == doc.end() || !rows->is_object()) return std::nullopt;
    Rows out;
    // One row that does not decode is left out by itself; the others still load.
    for (auto it = rows->begin(); it != rows->end(); ++it)
        if (auto value = decode(it.value())) out.emplace(it.key(), *value);
    return out;
}

std::string serialise(const Rows& rows) {
    // A single int row "a" of 3 gives {"rows":{"a":["int",3]},"store":"velumine
    // settings","version":1}.
    json doc = {{"store", kMarker}, {"version", kVersion}, {"rows", json::object()}};
    for (const auto& [key, value] : rows) doc["rows"][key] = encode(value);
    return doc.dump();
}

// What localStorage holds at `key`: its text, "" with `exists` false when nothing, nothing when
// it cannot be read.
std::optional<std::string> readStored(const std::string& key, bool& exists) {
    int length = velumine_js_store_peek(key.c_str());
    // A present but empty value has length 0 and counts as existing, so open() treats it as
    // damaged and not as a first start.
    exists = length >= 0;
    if (length == -2) return std::nullopt;
    if (length < 0) return std::string();
    // One byte more than the text, for the terminator stringToUTF8 writes; the resize below takes
    // it off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    velumine_js_store_take(text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

// The key is built from the member because the parameter has already been moved from. This relies
// on path_ being declared before key_, as members are initialised in declaration order.
WebStore::WebStore(std::string path) : path_(std::move(path)), key_(storageKey(path_)) {}

std::string WebStore::storageKey(const std::string& path) { return "velumine:" + path; }

void WebStore::tellPage(bool kept, const std::string& why) {
    // The page hears of changes only: a second failure in a row is not sent, even when its reason
    // differs.
    if (told_ == (kept ? 1 : 0)) return;
    told_ = kept ? 1 : 0;
    velumine_js_store_tell(kept ? 1 : 0, why.c_str());
}

StoreBackend::Access WebStore::open(const std::function<void(std::string_view, const StoreValue&)>& row,
                                    std::string& why) {
    rows_.clear();
    char reason[256] = "";
    int access = velumine_js_store_access(reason, sizeof reason);
    if (access == 0) {
        why = std::string("the browser refuses storage (") + reason + "); progress will not be kept";
        tellPage(false, why);
        return Access::none;
    }
    bool exists = false;
    std::optional<std::string> text = readStored(key_, exists);
    if (!text) {
        why = "the browser's storage cannot be read";
        tellPage(false, why);
        return Access::none;
    }
    if (exists) {
        std::optional<Rows> stored = parse(*text);
        if (stored) {
            // Without write access a value that does not parse is left untouched, and the store
            // reports no rows.
            rows_ = std::move(*stored);
        } else if (access == 2) {
            int n = velumine_js_store_set_aside(key_.c_str());
            if (n > 0)
                log("UserDefault: settings %s are not ours or damaged; set aside as %s.broken-%d, starting empty",
                    key_.c_str(), key_.c_str(), n);
            else
                log("UserDefault: settings %s are not ours or damaged and cannot be set aside; starting empty",
                    key_.c_str());
        }
    }
    // Comes before the read-only return, so a full storage still delivers the settings it holds.
    for (const auto& [key, value] : rows_) row(key, value);
    if (access == 1) {
        why = std::string("the browser's storage is full (") + reason + ")";
        tellPage(false, why);
        return Access::readOnly;
    }
    tellPage(true, "");
    return Access::readWrite;
}

bool WebStore::write(std::span<const StoreRow> rows, std::string& why) {
    // Laid over what is stored now (another tab may have written), or over what this store last
    // wrote when the stored value is gone or not ours.
    Rows next = rows_;
    bool exists = false;
    // If this tab loaded a=1 and another has since added b=2, writing a=3 stores a=3 and b=2. For
    // a key that both tabs write, the later write wins.
    if (std::optional<std::string> text = readStored(key_, exists); text && exists)
        if (std::optional<Rows> stored = parse(*text)) next = std::move(*stored);
    for (const StoreRow& r : rows) next.insert_or_assign(std::string(r.key), r.value);
    std::string value = serialise(next);
    char reason[256] = "";
    if (!velumine_js_store_put(key_.c_str(), value.c_str(), reason, sizeof reason)) {
        why = std::string("the browser did not keep it (") + reason + ")";
        tellPage(false, why);
        return false;
    }
    rows_ = std::move(next);
    tellPage(true, "");
    return true;
}

// localStorage has no sync to skip.
std::unique_ptr<StoreBackend> makeStoreBackend(std::string path, bool) { return std::make_unique<WebStore>(std::move(path)); }

}  // namespace engine
