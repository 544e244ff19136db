/*
 * Turns XML text into a tree of XmlElement in one forward pass, without recursion. parseXml puts a
 * Reader over the caller's string; read() looks at the bytes under the cursor, picks a branch, and
 * the helpers move the cursor past what they accept. A stack of open elements tells where the next
 * child or text belongs. The first fault ends the pass through fail(), and `document` then holds
 * whatever was read up to there.
 */
#include "XmlParser.h"

#include <cstring>
#include <vector>

#include "engine/platform/Utf8.h"

namespace engine {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up count, so a UTF-8 name is taken whole without decoding it. The cast matters
// where char is signed: such a byte would be negative there.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    bool read(XmlElement& document, std::string& error) {
        document = XmlElement{};
        if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
        // The chain from the document down to the innermost open element. These pointers stay good
        // because only the last one's `children` grows, and what that may move are siblings
        // already closed.
        std::vector<XmlElement*> open{&document};
        std::vector<bool> hasText{true};  // the document takes no text
        bool sawElement = false;
        while (at_ < s_.size()) {
            if (s_[at_] != '<') {
                const std::size_t from = at_;
                std::string text;
                if (!characterData(text)) return fail(error, "bad entity", from);
                if (open.size() == 1) {
                    if (text.find_first_not_of(" \t\r\n") != std::string::npos)
                        return fail(error, "text outside the document element", from);
                    continue;
                }
                // A blank run, such as the indentation before a child, doesn't use up the flag: in
                // "<a> <b/>x</a>" the text of a is "x". The first run with something in it is kept
                // with its blanks; later ones are dropped.
                if (!hasText.back() && text.find_first_not_of(" \t\r\n") != std::string::npos) {
                    open.back()->text = std::move(text);
                    hasText.back() = true;
                }
                continue;
            }
            // The longer openings are tested first, since "<!" alone matches comments and CDATA
            // sections too.
            if (starts("<!--")) {
                if (!skipPast("-->")) return fail(error, "unclosed comment", at_);
            } else if (starts("<![CDATA[")) {
                const std::size_t from = at_ + 9;
                const std::size_t end = s_.find("]]>", from);
                if (end == std::string::npos) return fail(error, "unclosed CDATA section", at_);
                // Unlike plain text, a section counts even when it is blank or empty, and text
                // after it is dropped.
                if (open.size() > 1 && !hasText.back()) {
                    open.back()->text = s_.substr(from, end - from);
                    hasText.back() = true;
                }
                at_ = end + 3;
            } else if (starts("<?")) {
                if (!skipPast("?>")) return fail(error, "unclosed processing instruction", at_);
            } else if (starts("<!")) {
                if (open.size() > 1 || !skipDeclaration()) return fail(error, "bad declaration", at_);
            } else if (starts("</")) {
                const std::size_t from = at_;
                at_ += 2;
                const std::string name = readName();
                while (at_ < s_.size() && isSpace(s_[at_])) ++at_;
                if (at_ >= s_.size() || s_[at_] != '>') return fail(error, "bad end tag", from);
                ++at_;
                // The size test comes first because the document's own name is empty: a stray
                // "</>" at top level would match it and pop the document off the stack.
                if (open.size() == 1 || open.back()->name != name) return fail(error, "end tag does not match", from);
                open.pop_back();
                hasText.pop_back();
            } else {
                const std::size_t from = at_;
                ++at_;
                std::string name = readName();
                if (name.empty()) return fail(error, "bad start tag", from);
                bool empty = false;
                if (!skipAttributes(empty)) return fail(error, "bad start tag", from);
                // `open` counts the document too: with 64 elements open it holds 65 entries, so
                // the 65th level is refused before it is added.
                if (open.size() > kMaxXmlDepth) return fail(error, "elements nested too deeply", from);
                XmlElement& child = open.back()->children.emplace_back();
                child.name = std::move(name);
                sawElement = true;
                if (!empty) {
                    open.push_back(&child);
                    hasText.push_back(false);
                }
            }
        }
        if (open.size() > 1) return fail(error, "element <" + open.back()->name + "> is not closed", s_.size());
        if (!sawElement) return fail(error, "no document element", s_.size());
        return true;
    }

private:
    bool fail(std::string& error, const std::string& what, std::size_t where) {
        error = what + " at byte " + std::to_string(where);
        return false;
    }

    bool starts(const char* prefix) const { return s_.compare(at_, std::strlen(prefix), prefix) == 0; }

    bool skipPast(const char* end) {
        const std::size_t found = s_.find(end, at_ + 2);
        if (found == std::string::npos) return false;
        at_ = found + std::strlen(end);
        return true;
    }

    // <!DOCTYPE ...> with an internal subset in brackets, or any other <!...>.
    bool skipDeclaration() {
        int brackets = 0;
        for (std::size_t i = at_ + 2; i < s_.size(); ++i) {
            const char c = s_[i];
            // A '>' inside the brackets belongs to the subset: in "<!DOCTYPE a [<!ELEMENT a
            // ANY>]>" the first is met at depth 1 and passed over, the second at depth 0 ends the
            // declaration.
            if (c == '[') ++brackets;
            else if (c == ']') --brackets;
            else if (c == '>' && brackets <= 0) {
                at_ = i + 1;
                return true;
            }
        }
        return false;
    }

    std::string readName() {
        const std::size_t from = at_;
        while (at_ < s_.size() && isNameChar(s_[at_])) ++at_;
        return s_.substr(from, at_ - from);
    }

    // Past the attributes to the tag's end: '>' or '/>' (then `empty`).
    bool skipAttributes(bool& empty) {
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (isSpace(c)) {
                ++at_;
            } else if (c == '>') {
                ++at_;
                return true;
            } else if (c == '/' && at_ + 1 < s_.size() && s_[at_ + 1] == '>') {
                at_ += 2;
                // Set only here, so the caller has to start with false.
                empty = true;
                return true;
            } else {
                if (readName().empty()) return false;
                while (at_ < s_.size() && isSpace(s_[at_])) ++at_;
                if (at_ >= s_.size() || s_[at_] != '=') return false;
                ++at_;
                while (at_ < s_.size() && isSpace(s_[at_])) ++at_;
                if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return false;
                const std::size_t end = s_.find(s_[at_], at_ + 1);
                if (end == std::string::npos) return false;
                at_ = end + 1;
            }
        }
        return false;
    }

    // Text up to the next '<', entities resolved.
    bool characterData(std::string& out) {
        while (at_ < s_.size() && s_[at_] != '<') {
            if (s_[at_] != '&') {
                out += s_[at_++];
                continue;
            }
            const std::size_t semi = s_.find(';', at_);
            // Leaves at most nine characters for the name, enough for "#x10FFFF" and "#1114111".
            // That also limits the digits to eight, so stoul below can't go out of range and
            // throw.
            if (semi == std::string::npos || semi - at_ > 10) return false;
            const std::string name = s_.substr(at_ + 1, semi - at_ - 1);
            // The cursor passes the whole reference, so its result isn't read again: "&amp;lt;"
            // becomes the text "&lt;", not "<".
            at_ = semi + 1;
            if (name == "lt") out += '<';
            else if (name == "gt") out += '>';
            else if (name == "amp") out += '&';
            else if (name == "quot") out += '"';
            else if (name == "apos") out += '\'';
            else if (name.size() > 1 && name[0] == '#') {
                const bool hex = name[1] == 'x' || name[1] == 'X';
                const std::string digits = name.substr(hex ? 2 : 1);
                if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
                    return false;
                const unsigned long cp = std::stoul(digits, nullptr, hex ? 16 : 10);
                if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
                appendUtf8(out, static_cast<uint32_t>(cp));
            } else {
                out += '&' + name + ';';  // an entity it does not know stays as written
            }
        }
        return true;
    }

    // Not a copy: the string has to outlive the Reader.
    const std::string& s_;
    std::size_t at_ = 0;
};

}  // namespace

// A new Reader for each call starts at byte 0, and read() empties `document` first, so nothing
// from an earlier text remains.
bool parseXml(const std::string& text, XmlElement& document, std::string& error) {
    return Reader(text).read(document, error);
}

}  // namespace engine
