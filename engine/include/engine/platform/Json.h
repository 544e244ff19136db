// Read-only JSON values with forgiving reads: a missing member, an index past the end or a value
// of another type reads as null, 0, false or the empty text instead of failing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

// One value inside a parsed document. A value shares ownership of its whole document, so copies
// are cheap (one reference count) and a value stays valid after the value it came from is gone.
// Values are immutable; reading them from several threads at once is safe.
class Json {
public:
    // The null value.
    Json() = default;

    // Parses standard JSON (no comments, no NaN). On success `err` is cleared; on bad text the
    // result is null and `err` says why.
    static Json parse(const std::string& text, std::string& err);
    // Documents parsed before are kept (by their exact text) and handed out again for the same
    // text; this lets go of them (values still in use stay valid).
    static void releaseKeptDocuments();

    bool is_null() const;
    bool is_bool() const;
    bool is_number() const;
    bool is_string() const;
    bool is_array() const;
    bool is_object() const;

    // A number as a signed 32-bit integer: fractions are cut toward zero and values outside the
    // range are held at its ends. 0 for anything that is not a number.
    int int_value() const;
    // A number as a double; 0.0 for anything that is not a number.
    double number_value() const;
    // true only for the JSON literal true.
    bool bool_value() const;
    // The text of a string; "" for anything else. The reference stays valid while any value of
    // the same document lives.
    const std::string& string_value() const;

    // Number of elements of an array; 0 for anything else (objects included).
    std::size_t size() const;
    // The element at `index` of an array; null past the end or when this is not an array.
    Json operator[](std::size_t index) const;
    // The member named `key` of an object; null when missing or when this is not an object.
    Json operator[](const std::string& key) const;

private:
    // Points at the value inside the parsed tree and owns the tree; empty for null.
    explicit Json(std::shared_ptr<const void> node) : node_(std::move(node)) {}
    std::shared_ptr<const void> node_;
};

}  // namespace engine
