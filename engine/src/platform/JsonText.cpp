#include "JsonText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "engine/platform/Utf8.h"

namespace engine::jsontext {

namespace {

using json = nlohmann::json;

// How far before a fault a single changed byte is looked for (never before its line).
constexpr std::size_t kMendWindow = 80;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A double from a number already checked against JSON's grammar, with from_chars's result.
std::from_chars_result readDouble(const char* first, const char* last, double& d) {
#if defined(__EMSCRIPTEN__)
    // The browser build's C++ library has no floating-point from_chars; its C library's strtod
    // reads '.' whatever the locale, and says ERANGE where from_chars says out of range.
    std::string copy(first, last);
    char* end = nullptr;
    errno = 0;
    d = std::strtod(copy.c_str(), &end);
    std::errc ec = errno == ERANGE ? std::errc::result_out_of_range : std::errc();
    return {first + (end - copy.c_str()), ec};
#else
    return std::from_chars(first, last, d);
#endif
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}


// True when a number whose double conversion went out of range was too large (rather than too
// close to zero): its decimal magnitude, integer digits plus exponent, is above zero.
bool tooLarge(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    int64_t magnitude = 0;  // 64 bits: long is 32 in the browser build
    bool seenNonZero = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (text[i] != '0') seenNonZero = true;
        if (seenNonZero) ++magnitude;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            if (seenNonZero) continue;
            if (text[i] != '0') seenNonZero = true;
            else --magnitude;
        }
    }
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size() && isDigit(text[i]); ++i) exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t{1} << 40);
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

std::string describeByte(unsigned char c) {
    char buf[32];
    if (c >= 0x21 && c < 0x7F) std::snprintf(buf, sizeof buf, "'%c'", c);
    else std::snprintf(buf, sizeof buf, "byte 0x%02x", c);
    return buf;
}

class Reader {
public:
    Reader(std::string_view text, bool salvage) : s_(text), salvage_(salvage) {}

    // Only checks the text, building no tree (a strict read whose result is not wanted).
    void checkOnly() { build_ = false; }

    bool document(json& out) {
        skipSpace();
        if (atEnd()) return fail(pos_, "no value in the text");
        json v;
        if (!value(v, 1)) return false;
        skipSpace();
        if (!atEnd()) {
            fail(pos_, describeByte(byte()) + " after the value");
            if (!salvage_) return false;
        }
        out = std::move(v);
        return true;
    }

    std::vector<Fault>& faults() { return faults_; }

private:
    enum class Resync { Next, Close };

    bool atEnd() const { return pos_ >= s_.size(); }
    unsigned char byte() const { return static_cast<unsigned char>(s_[pos_]); }
    bool at(char c) const { return !atEnd() && s_[pos_] == c; }

    void skipSpace() {
        while (!atEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
    }

    // Records a fault at `offset` and returns false. Once the text has run out, later faults are
    // the same cut seen from each open container and are not recorded again.
    bool fail(std::size_t offset, std::string why, bool inString = false) {
        faultAt_ = offset;
        faultInString_ = inString;
        if (offset >= s_.size()) {
            if (cut_) return false;
            cut_ = true;
        }
        if (!salvage_ && !faults_.empty()) return false;
        Fault f;
        f.offset = offset;
        f.why = std::move(why);
        faults_.push_back(std::move(f));
        return false;
    }

    // After a fault inside a container: skips to the separator before its next member or element,
    // or past its closing bracket (a text that ends counts as closing every container). Strings
    // are skipped whole, so brackets inside them do not count. A string cannot hold a line break:
    // a quote whose string runs into one was damage, not a string, and the scan goes back to just
    // after it, so a stray or lost quote cannot turn the rest of the file inside out. `closer`
    // closes the container and is passed. A closing bracket of the other kind is either the rest
    // of something whose opening bracket was lost (passed over) or the end of the container around
    // this one, which lost its own (left for that one): see strayCloser().
    Resync resync(char closer, bool holdsObjects = false) {
        std::size_t i = faultAt_;
        bool inString = faultInString_;
        std::size_t quote = std::string_view::npos;  // where the string being skipped began, if seen
        int depth = 0;
        while (i < s_.size()) {
            char c = s_[i];
            if (inString) {
                if (c == '\\') {
                    i += 2;
                    continue;
                }
                if (c == '"') {
                    inString = false;
                } else if (static_cast<unsigned char>(c) < 0x20) {
                    inString = false;
                    if (quote != std::string_view::npos) {
                        i = quote + 1;
                        quote = std::string_view::npos;
                        continue;
                    }
                }
                ++i;
                continue;
            }
            if (c == '"') {
                inString = true;
                quote = i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0 && (c == closer || !strayCloser(i, holdsObjects))) {
                    pos_ = c == closer ? i + 1 : i;
                    return Resync::Close;
                }
                if (depth > 0) --depth;
            } else if (c == ',' && depth == 0) {
                pos_ = i + 1;
                skipSpace();
                return Resync::Next;
            }
            ++i;
        }
        pos_ = s_.size();
        cut_ = true;
        return Resync::Close;
    }

    // Whether the closing bracket at `i`, of the other kind than the container being mended needs,
    // is the rest of a value whose opening bracket was lost. In an array of objects a '}' is (an
    // element lost its '{'); in an array of other values it closes the object around. In an object
    // a ']' followed by another member is (a member's array lost its '['); else it closes the
    // array around.
    bool strayCloser(std::size_t i, bool holdsObjects) const {
        if (s_[i] == '}') return holdsObjects;
        std::size_t j = i + 1;
        auto space = [&] {
            while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t' || s_[j] == '\n' || s_[j] == '\r')) ++j;
        };
        space();
        if (j >= s_.size() || s_[j] != ',') return false;
        ++j;
        space();
        return j < s_.size() && s_[j] == '"';
    }

    bool value(json& out, int depth) {
        if (atEnd()) return fail(pos_, "the text ends where a value should be");
        switch (s_[pos_]) {
        case '{': return depth > kMaxDepth ? tooDeep() : object(out, depth);
        case '[': return depth > kMaxDepth ? tooDeep() : array(out, depth);
        case '"': {
            std::string text;
            if (!string(text)) return false;
            out = std::move(text);
            return true;
        }
        case 't': return literal("true", json(true), out);
        case 'f': return literal("false", json(false), out);
        case 'n': return literal("null", json(nullptr), out);
        default:
            if (s_[pos_] == '-' || isDigit(s_[pos_])) return number(out);
            return fail(pos_, describeByte(byte()) + " where a value should be");
        }
    }

    bool tooDeep() {
        fail(pos_, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
        if (!faults_.empty()) faults_.back().mendable = false;  // no changed byte makes it shallower
        return false;
    }

    bool literal(std::string_view word, json v, json& out) {
        if (s_.substr(pos_, word.size()) != word) return fail(pos_, describeByte(byte()) + " where a value should be");
        pos_ += word.size();
        out = std::move(v);
        return true;
    }

    // Salvaging reads also mend the commonest damage to brackets, a lost or changed one, where the
    // text around it says which it was:
    // - an object where a member should be: the object before it lost its '}';
    // - a member name first thing in an array: its '[' was a '{';
    // - a member name in an array of objects: that element lost its '{';
    // - a member name in an array of other values: the array lost its ']', and the name belongs
    //   to the object around it;
    // - a closing bracket of the other kind where a separator should be: it was this one's own.
    bool array(json& out, int depth) {
        ++pos_;
        out = json::array();
        skipSpace();
        if (at(']')) {
            ++pos_;
            return true;
        }
        bool damaged = false;  // a fault was passed over in this array
        for (;;) {
            json element;
            if (value(element, depth + 1)) {
                if (std::exchange(closedEarly_, false)) {  // it ended where the next element begins
                    out.push_back(std::move(element));
                    continue;
                }
                skipSpace();
                if (salvage_ && element.is_string() && at(':')) {
                    std::string key = element.get<std::string>();
                    if (out.empty() && !damaged) {
                        fail(pos_, "':' where ',' or ']' should be (the '[' was a '{')");
                        out = json::object();
                        return members(out, depth, std::move(key));
                    }
                    if (!std::all_of(out.begin(), out.end(), [](const json& e) { return e.is_object(); })) {
                        fail(pos_, "':' where ',' or ']' should be (a ']' is missing)");
                        pendingKey_ = std::move(key);
                        return true;
                    }
                    fail(pos_, "':' where ',' or ']' should be (a '{' is missing)");
                    element = json::object();
                    members(element, depth + 1, std::move(key));
                    if (std::exchange(closedEarly_, false)) {
                        out.push_back(std::move(element));
                        continue;
                    }
                    skipSpace();
                }
                if (build_) out.push_back(std::move(element));
                if (pendingKey_) return true;
                if (at(',')) {
                    ++pos_;
                    skipSpace();
                    continue;
                }
                if (at(']')) {
                    ++pos_;
                    return true;
                }
                if (salvage_ && at('}')) {
                    fail(pos_, "'}' where ',' or ']' should be");
                    ++pos_;
                    return true;
                }
                fail(pos_, atEnd() ? "the text ends inside an array" : describeByte(byte()) + " where ',' or ']' should be");
            }
            if (!salvage_) return false;
            damaged = true;
            const bool holdsObjects =
                std::all_of(out.begin(), out.end(), [](const json& e) { return e.is_object(); });
            if (resync(']', holdsObjects) == Resync::Close) return true;
        }
    }

    bool object(json& out, int depth) {
        ++pos_;
        out = json::object();
        skipSpace();
        if (at('}')) {
            ++pos_;
            return true;
        }
        return members(out, depth, std::nullopt);
    }

    // The members of an object from the first one on; with `key`, the first member's name has been
    // read and its ':' is next.
    bool members(json& out, int depth, std::optional<std::string> key) {
        for (;;) {
            bool kept = false;
            if (!key && salvage_ && at('{') && !out.empty()) {
                fail(pos_, "'{' where a member name should be (a '}' is missing)");
                closedEarly_ = true;
                return true;
            }
            if (!key) {
                std::string name;
                if (!at('"'))
                    fail(pos_, atEnd() ? "the text ends inside an object" : describeByte(byte()) + " where a member name should be");
                else if (string(name))
                    key = std::move(name);
                skipSpace();
            }
            if (key) {
                if (!at(':')) {
                    fail(pos_, atEnd() ? "the text ends inside an object" : describeByte(byte()) + " where ':' should be");
                } else {
                    ++pos_;
                    skipSpace();
                    json member;
                    if (value(member, depth + 1)) {
                        if (build_) out[*key] = std::move(member);  // a repeated name: the last one stands
                        if (closedEarly_) return true;  // so is this one: the element is up the tree
                        kept = true;
                    }
                }
                key.reset();
            }
            if (kept) {
                if (pendingKey_) {  // the array just read was not closed: its end was this member name
                    key = std::exchange(pendingKey_, std::nullopt);
                    continue;
                }
                skipSpace();
                if (at(',')) {
                    ++pos_;
                    skipSpace();
                    continue;
                }
                if (at('}')) {
                    ++pos_;
                    return true;
                }
                if (salvage_ && at(']')) {
                    fail(pos_, "']' where ',' or '}' should be");
                    ++pos_;
                    return true;
                }
                fail(pos_, atEnd() ? "the text ends inside an object" : describeByte(byte()) + " where ',' or '}' should be");
            }
            if (!salvage_) return false;
            if (resync('}') == Resync::Close) return true;
        }
    }

    bool string(std::string& out) {
        ++pos_;
        out.clear();
        for (;;) {
            // Plain bytes are copied in runs.
            std::size_t run = pos_;
            while (run < s_.size()) {
                unsigned char c = static_cast<unsigned char>(s_[run]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++run;
            }
            if (build_) out.append(s_.data() + pos_, run - pos_);
            pos_ = run;
            if (atEnd()) return fail(pos_, "the text ends inside a string", true);
            unsigned char c = byte();
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) return fail(pos_, "control " + describeByte(c) + " inside a string", true);
            if (pos_ + 1 >= s_.size()) return fail(s_.size(), "the text ends inside a string", true);
            char e = s_[pos_ + 1];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t unit = 0;
                if (!hex4(pos_ + 2, unit)) return fail(pos_, "\\u without four hex digits", true);
                pos_ += 6;
                uint32_t low = 0;
                if (unit >= 0xD800 && unit <= 0xDBFF && s_.substr(pos_, 2) == "\\u" && hex4(pos_ + 2, low) &&
                    low >= 0xDC00 && low <= 0xDFFF) {
                    pos_ += 6;
                    appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                } else {
                    appendUtf8(out, unit);  // a lone surrogate keeps its three bytes
                }
                continue;
            }
            default: return fail(pos_, "unknown escape \\" + std::string(1, e), true);
            }
            pos_ += 2;
        }
    }

    bool hex4(std::size_t at, uint32_t& out) const {
        if (at + 4 > s_.size()) return false;
        uint32_t v = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            int h = hexValue(s_[i]);
            if (h < 0) return false;
            v = v * 16 + static_cast<uint32_t>(h);
        }
        out = v;
        return true;
    }

    bool number(json& out) {
        const std::size_t start = pos_;
        const bool negative = at('-');
        if (negative) ++pos_;
        if (atEnd() || !isDigit(s_[pos_])) return fail(pos_, "a digit should follow '-'");
        if (s_[pos_] == '0') {
            ++pos_;
        } else {
            while (!atEnd() && isDigit(s_[pos_])) ++pos_;
        }
        bool whole = true;
        if (at('.')) {
            ++pos_;
            if (atEnd() || !isDigit(s_[pos_])) return fail(pos_, "a digit should follow '.'");
            while (!atEnd() && isDigit(s_[pos_])) ++pos_;
            whole = false;
        }
        if (at('e') || at('E')) {
            ++pos_;
            if (at('+') || at('-')) ++pos_;
            if (atEnd() || !isDigit(s_[pos_])) return fail(pos_, "a digit should follow the exponent");
            while (!atEnd() && isDigit(s_[pos_])) ++pos_;
            whole = false;
        }
        const char* first = s_.data() + start;
        const char* last = s_.data() + pos_;
        if (whole) {
            // Whole numbers too large for 64 bits are read as doubles below.
            if (negative) {
                int64_t v = 0;
                auto r = std::from_chars(first, last, v);
                if (r.ec == std::errc() && r.ptr == last) {
                    out = v;
                    return true;
                }
            } else {
                uint64_t v = 0;
                auto r = std::from_chars(first, last, v);
                if (r.ec == std::errc() && r.ptr == last) {
                    out = v;
                    return true;
                }
            }
        }
        double d = 0.0;
        auto r = readDouble(first, last, d);
        if (r.ec == std::errc::result_out_of_range) {
            if (tooLarge(std::string_view(first, static_cast<std::size_t>(last - first))))
                return fail(start, "number too large");
            d = negative ? -0.0 : 0.0;
        } else if (r.ec != std::errc() || r.ptr != last) {
            return fail(start, "unreadable number");
        }
        out = d;
        return true;
    }

    std::string_view s_;
    bool salvage_;
    bool build_ = true;
    std::size_t pos_ = 0;
    std::vector<Fault> faults_;
    std::size_t faultAt_ = 0;
    bool faultInString_ = false;
    bool cut_ = false;  // the text ran out: a fault at its end has been recorded
    bool closedEarly_ = false;  // an object ended at the next element's '{' (its '}' was lost)
    std::optional<std::string> pendingKey_;  // a member name an unclosed array ran into
};

// Fills in the lines and columns of faults given in text order.
void locate(std::string_view text, std::vector<Fault>& faults) {
    std::size_t i = 0;
    int line = 1;
    std::size_t lineStart = 0;
    for (Fault& f : faults) {
        std::size_t target = std::min(f.offset, text.size());
        for (; i < target; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        f.line = line;
        f.column = static_cast<int>(target - lineStart) + 1;
    }
}

}  // namespace

bool read(std::string_view text, nlohmann::json& out, Fault& fault) {
    out = nullptr;
    Reader reader(text, false);
    json doc;
    if (reader.document(doc)) {
        out = std::move(doc);
        return true;
    }
    locate(text, reader.faults());
    fault = reader.faults().empty() ? Fault{} : reader.faults().front();
    return false;
}

bool salvage(std::string_view text, nlohmann::json& out, std::vector<Fault>& faults) {
    out = nullptr;
    json doc;
    Reader strict(text, false);
    if (strict.document(doc)) {
        out = std::move(doc);
        return true;
    }
    // Most damage is one byte changed, found where it stands or, for a lost quote or comma,
    // further on its line: where one punctuation mark in place of the byte at the fault, or a
    // quote or comma in place of one shortly before it, makes the whole text read, that is what
    // the text said.
    const Fault first = strict.faults().front();
    if (first.offset < text.size() && first.mendable) {
        const std::size_t lineStart = text.rfind('\n', first.offset == 0 ? 0 : first.offset - 1);
        std::size_t from = lineStart == std::string_view::npos ? 0 : lineStart + 1;
        if (first.offset - from > kMendWindow) from = first.offset - kMendWindow;
        std::string trial(text);
        for (std::size_t at = first.offset + 1; at-- > from;) {
            for (char mark : {'"', ',', ':', '{', '}', '[', ']'}) {
                if (text[at] == mark || (at < first.offset && mark != '"' && mark != ',')) continue;
                trial[at] = mark;
                Reader check(trial, false);
                check.checkOnly();
                if (check.document(doc) && Reader(trial, false).document(doc)) {
                    Fault mend;
                    mend.offset = at;
                    mend.why = describeByte(static_cast<unsigned char>(text[at])) + " read as '" + mark + "'";
                    mend.mended = true;
                    std::vector<Fault> found{mend};
                    locate(text, found);
                    faults.insert(faults.end(), found.begin(), found.end());
                    out = std::move(doc);
                    return true;
                }
            }
            trial[at] = text[at];
        }
    }
    Reader reader(text, true);
    bool ok = reader.document(doc);
    // The reader only moves forward, so the faults already stand in text order.
    std::vector<Fault>& found = reader.faults();
    locate(text, found);
    faults.insert(faults.end(), found.begin(), found.end());
    if (ok) out = std::move(doc);
    return ok;
}

}  // namespace engine::jsontext
