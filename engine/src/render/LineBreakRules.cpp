#include "LineBreakRules.h"

#include "engine/platform/Utf8.h"

namespace engine {

namespace {

// The break classes the rules tell apart (a folding of Unicode's).
enum class Kind {
    Space,     // SP: a line may end after a run of them
    Opening,   // OP and “ (an opening mark in Chinese text): never ends a line
    Closing,   // CL, EX, NS, IN and ”: never starts a line
    Infix,     // IS, SY, CP (ASCII , . : ; / ) ]): never starts a line, nor is parted from a word after it
    Quote,     // QU (‘ ’ and the ASCII quotes): stays with what is on either side
    Dash,      // B2 (the em dash): two of them stay together
    Glue,      // GL, WJ, combining marks: no break on either side
    ZeroWidth, // ZW: a break after
    Hyphen,    // HY, BA: a break after, not before
    Ideograph, // ID: CJK, kana, full-width letters: a break on either side
    Alphabetic // AL, NU and the rest: words keep together
};

Kind kindOf(uint32_t cp) {
    switch (cp) {
        case 0x20: return Kind::Space;
        case 0x200B: return Kind::ZeroWidth;
        case 0xA0: case 0x2060: case 0xFEFF: case 0x202F: case 0x2007: return Kind::Glue;
        case 0x2014: return Kind::Dash;
        case '-': case 0x2010: case 0x2013: case 0xAD: return Kind::Hyphen;
        case 0x2018: case 0x2019: case '"': case '\'': return Kind::Quote;
        case 0x201C: return Kind::Opening;
        case 0x201D: return Kind::Closing;
        case ',': case '.': case ':': case ';': case '/': case ')': case ']': return Kind::Infix;
        case '(': case '[': case '{': case 0xA1: case 0xBF: case 0xAB:
        case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014: case 0x3016:
        case 0x3018: case 0x301A: case 0x301D: case 0xFF08: case 0xFF3B: case 0xFF5B: case 0xFF5F:
        case 0xFF62: case 0xFE59: case 0xFE5B: case 0xFE5D: case '$': case 0xA5: case 0xFFE5:
            return Kind::Opening;
        case '}': case '!': case '?': case '%': case 0xBB: case 0x2026: case 0x2025: case 0x203C:
        case 0x2047: case 0x2048: case 0x2049: case 0x3001: case 0x3002: case 0x3009: case 0x300B:
        case 0x300D: case 0x300F: case 0x3011: case 0x3015: case 0x3017: case 0x3019: case 0x301B:
        case 0x301E: case 0x301F: case 0x3005: case 0x303B: case 0x309D: case 0x309E: case 0x30FD:
        case 0x30FE: case 0x30FB: case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A:
        case 0xFF1B: case 0xFF1F: case 0xFF3D: case 0xFF5D: case 0xFF60: case 0xFF63: case 0xFF64:
        case 0xFF61: case 0xFE50: case 0xFE52: case 0xFE54: case 0xFE55: case 0xFE56: case 0xFE57:
        case 0xFE5A: case 0xFE5C: case 0xFE5E: case 0xFF05: case 0x2030: case 0xB0: case 0x2103:
        case 0xFF0F:
            return Kind::Closing;
        default: break;
    }
    if ((cp >= 0x300 && cp <= 0x36F) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x200D) return Kind::Glue;
    if ((cp >= 0x2E80 && cp <= 0x2FFF) || (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3100 && cp <= 0x31FF) ||
        (cp >= 0x3200 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA960 && cp <= 0xA97F) ||
        (cp >= 0xAC00 && cp <= 0xD7FF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
        (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F000 && cp <= 0x1FAFF) ||
        (cp >= 0x20000 && cp <= 0x3FFFD) || cp == 0x3000 || cp == 0x3003 || cp == 0x3006 || cp == 0x3007 ||
        cp == 0x3012 || cp == 0x3013 || (cp >= 0x3020 && cp <= 0x303A) || cp == 0x303C || cp == 0x303D ||
        cp == 0x303E || cp == 0x303F)
        return Kind::Ideograph;
    return Kind::Alphabetic;
}

// Wide and full-width characters (East Asian width W, F or H): what a curly quote may be parted
// from.
bool eastAsian(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0xA4CF) || (cp >= 0xA960 && cp <= 0xA97F) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE10 && cp <= 0xFE19) || (cp >= 0xFE30 && cp <= 0xFE6B) ||
           (cp >= 0xFF01 && cp <= 0xFFDC) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
           (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

struct Char {
    std::size_t at;      // byte offset
    uint32_t cp;
    Kind kind;
    bool spaced;         // spaces stand before it
};

// Whether a line may end before chars[i] (not the first).
bool mayBreakBefore(const std::vector<Char>& chars, std::size_t i) {
    const Char& b = chars[i];
    const Char& a = chars[i - 1];
    const Kind before = a.kind, after = b.kind;
    if (after == Kind::Closing || after == Kind::Infix || after == Kind::Glue) return false;  // also after spaces: "word !"
    if (before == Kind::Opening) return false;                                                // also before spaces
    if (b.spaced) return true;
    if (before == Kind::ZeroWidth) return true;
    if (before == Kind::Glue || before == Kind::Quote || after == Kind::Quote) return false;
    if (after == Kind::Hyphen) return false;
    if (before == Kind::Dash && after == Kind::Dash) return false;
    if (before == Kind::Hyphen) return true;
    if (before == Kind::Alphabetic && after == Kind::Alphabetic) return false;
    if (before == Kind::Infix && after == Kind::Alphabetic) return false;  // "1,000", "e.g", "(a)b"
    if (before == Kind::Alphabetic && after == Kind::Opening && !eastAsian(b.cp)) return false;  // "f(x)"
    return true;
}

}  // namespace

std::vector<std::size_t> ruleLineBreakOffsets(const std::string& paragraph) {
    std::vector<Char> chars;
    bool spaced = false;
    for (std::size_t i = 0; i < paragraph.size();) {
        uint32_t cp = 0;
        const std::size_t len = decodeUtf8(paragraph, i, cp);
        const Kind kind = kindOf(cp);
        if (kind == Kind::Space) {
            spaced = true;
        } else {
            chars.push_back({i, cp, kind, spaced});
            spaced = false;
        }
        i += len;
    }
    std::vector<std::size_t> out;
    // Spaces opening the paragraph are a piece of their own.
    if (!chars.empty() && chars[0].spaced && chars[0].kind != Kind::Closing && chars[0].kind != Kind::Infix)
        out.push_back(chars[0].at);
    for (std::size_t i = 1; i < chars.size(); ++i)
        if (mayBreakBefore(chars, i)) out.push_back(chars[i].at);
    if (!paragraph.empty()) out.push_back(paragraph.size());
    return out;
}

bool rulePunctuation(uint32_t cp) {
    if (cp < 0x80) {
        switch (cp) {
            case '!': case '"': case '#': case '%': case '&': case '\'': case '(': case ')': case '*': case ',':
            case '-': case '.': case '/': case ':': case ';': case '?': case '@': case '[': case '\\': case ']':
            case '_': case '{': case '}':
                return true;
            default: return false;
        }
    }
    if (cp < 0x100)
        return cp == 0xA1 || cp == 0xA7 || cp == 0xAB || cp == 0xB6 || cp == 0xB7 || cp == 0xBB || cp == 0xBF;
    if (cp >= 0x2010 && cp <= 0x2027) return true;
    if (cp >= 0x2030 && cp <= 0x205E) return cp != 0x2044 && cp != 0x2052;
    if (cp >= 0x3001 && cp <= 0x3003) return true;
    if (cp >= 0x3008 && cp <= 0x3011) return true;
    if (cp >= 0x3014 && cp <= 0x301F) return true;
    if (cp == 0x3030 || cp == 0x303D || cp == 0x30A0 || cp == 0x30FB) return true;
    if (cp >= 0xFE10 && cp <= 0xFE19) return true;
    if (cp >= 0xFE30 && cp <= 0xFE4F) return true;
    if (cp >= 0xFE50 && cp <= 0xFE6B) return cp != 0xFE53 && cp != 0xFE62 && cp != 0xFE64 && cp != 0xFE65 &&
                                              cp != 0xFE66 && cp != 0xFE67 && cp != 0xFE69;
    if (cp >= 0xFF01 && cp <= 0xFF65) {
        switch (cp) {
            case 0xFF04: case 0xFF0B: case 0xFF1C: case 0xFF1D: case 0xFF1E: case 0xFF3E: case 0xFF40:
            case 0xFF5C: case 0xFF5E:
                return false;
            default:
                return cp <= 0xFF0F || (cp >= 0xFF1A && cp <= 0xFF20) || (cp >= 0xFF3B && cp <= 0xFF3F) ||
                       cp == 0xFF5B || cp == 0xFF5D || cp >= 0xFF5F;
        }
    }
    return false;
}

}  // namespace engine
