// Read-only JSON values with forgiving reads: a missing member, an index past the end or a value
// of another type reads as null, 0, false or the empty text instead of failing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Where a JSON text went wrong: byte offset, 1-based line and column, and what was expected.
struct JsonFault {
    std::size_t offset = 0;
    int line = 1;
    int column = 1;
    std::string why;
    bool mended = false;   // a salvaging read took the byte for the mark `why` names and lost nothing
    bool mendable = true;  // a changed byte could be the cause (not so for nesting too deep)
    // "line 3, column 17: WHY"
    std::string describe() const;
};

// One value inside a parsed document. A value shares ownership of its whole document, so copies
// are cheap (one reference count) and a value stays valid after the value it came from is gone.
// Values are immutable; reading them from several threads at once is safe.
class Json {
public:
    // The null value.
    Json() = default;

    // Parses standard JSON (no comments, no NaN). Strings keep their bytes as they are: an
    // ill-formed UTF-8 byte stays in the text, and a lone surrogate escape ("\ud800") becomes its
    // three-byte form (ED A0 80), so a stray byte costs the text it is in, never the document.
    // On success `err` is cleared; on bad text the result is null and `err` says where and why.
    static Json parse(const std::string& text, std::string& err);
    // Parses the file `name` (looked up as FileUtils does). `found` is false when there is no such
    // file (the result is then null and nothing is logged). The same file unchanged since it was
    // last parsed is not read again: its stamp says so.
    static Json parseFile(const std::string& name, std::string& err, bool& found);
    // Documents parsed before are kept (by their exact text) and handed out again for the same
    // text; this lets go of them (values still in use stay valid).
    static void releaseKeptDocuments();
    // Reads as much of a damaged text as can be kept, the strings as parse() reads them. A text
    // that one punctuation mark in place of one byte makes whole is read so (one mended fault).
    // Otherwise, where a member or an element is damaged it is left out and the read goes on at
    // the next one of the same container (mending a lost or changed bracket where the text around
    // it tells), and a text cut short closes every open container with what it holds. `faults`
    // receives each damaged spot in text order. Null only when no value could be read at all.
    static Json salvage(const std::string& text, std::vector<JsonFault>& faults);

    bool is_null() const;
    bool is_bool() const;
    bool is_number() const;
    bool is_string() const;
    bool is_array() const;
    bool is_object() const;
    // A number written without fraction or exponent.
    bool is_integer() const;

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
    // True when this is an object with a member `key` (whatever its value, null included).
    bool has(const std::string& key) const;
    // The member names of an object, in name order; none for anything else.
    std::vector<std::string> keys() const;
    // The members of an object in name order, each name with its value; none for anything else.
    // The names stay valid while any value of the same document lives.
    std::vector<std::pair<std::string_view, Json>> entries() const;
    // The value as compact JSON text, for messages; bytes that are not UTF-8 are shown as U+FFFD.
    std::string dump() const;

private:
    // Points at the value inside the parsed tree and owns the tree; empty for null.
    explicit Json(std::shared_ptr<const void> node) : node_(std::move(node)) {}
    std::shared_ptr<const void> node_;
};

}  // namespace engine
