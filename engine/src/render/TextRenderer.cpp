// Line filling and line drawing for text. Where a line may end comes from Unicode's line breaking
// rules (LineBreaks); here the pieces between those places are packed into lines of the box's width.
#include "TextRenderer.h"

#include <algorithm>
#include <cstring>

#include "FontFace.h"
#include "LineBreaks.h"

#include "engine/platform/Utf8.h"

namespace engine {

namespace {

int widthOf(FontFace* font, const std::string& s) { return s.empty() ? 0 : font->width(s); }

// The longest leading part of `s`, in whole characters, no wider than `limit` pixels.
std::string fitting(FontFace* font, const std::string& s, int limit) {
    const std::size_t count = font->fittingCharacters(s, limit);
    std::size_t i = 0;
    for (std::size_t k = 0; k < count && i < s.size(); ++k) {
        uint32_t cp = 0;
        i += decodeUtf8(s, i, cp);
    }
    return s.substr(0, i);
}

void trimTrailingSpaces(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}


std::string trimmed(std::string s) {
    trimTrailingSpaces(s);
    return s;
}

// Characters that are not punctuation: what a reader counts as the words of a line.
std::size_t letterCount(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        i += decodeUtf8(s, i, cp);
        if (cp != ' ' && !isPunctuation(cp)) ++n;
    }
    return n;
}

// One line of a paragraph while it is being filled: its text and the break pieces it holds.
struct Line {
    std::string text;
    std::vector<std::string> pieces;
};

// Fills lines of at most `limit` pixels with the pieces between break opportunities; the lines'
// texts, joined, are the paragraph. A piece wider than a whole line is split between characters,
// which is the only way such a line can start with a character the rules would keep from
// starting one.
std::vector<Line> fillParagraph(FontFace* font, const std::string& para, float limit) {
    std::vector<Line> lines;
    Line line;
    auto fits = [&](const std::string& s) { return widthOf(font, trimmed(s)) <= limit; };
    auto finish = [&] {
        lines.push_back(std::move(line));
        line = Line{};
    };
    std::size_t from = 0;
    for (std::size_t to : lineBreakOffsets(para)) {
        std::string piece = para.substr(from, to - from);
        from = to;
        if (fits(line.text + piece)) {
            line.text += piece;
            line.pieces.push_back(std::move(piece));
            continue;
        }
        if (!line.pieces.empty()) finish();
        if (fits(piece)) {
            line.text = piece;
            line.pieces.push_back(std::move(piece));
            continue;
        }
        for (std::size_t i = 0; i < piece.size();) {
            uint32_t cp = 0;
            std::size_t len = decodeUtf8(piece, i, cp);
            std::string ch = piece.substr(i, len);
            i += len;
            if (!line.text.empty() && !fits(line.text + ch)) finish();
            line.text += ch;
            if (line.pieces.empty()) line.pieces.emplace_back();
            line.pieces.back() += ch;
        }
    }
    if (!line.pieces.empty()) finish();

    // A paragraph does not end on a line holding one or two characters and their punctuation
    // ("吧。" alone): the last piece of the line above comes down to keep them company, where both
    // fit.
    if (lines.size() >= 2) {
        Line& last = lines.back();
        Line& above = lines[lines.size() - 2];
        if (last.pieces.size() == 1 && letterCount(last.text) <= 2 && above.pieces.size() >= 2) {
            std::string moved = above.pieces.back();
            if (fits(moved + last.text)) {
                above.pieces.pop_back();
                above.text.resize(above.text.size() - moved.size());
                last.text = moved + last.text;
                last.pieces.insert(last.pieces.begin(), std::move(moved));
            }
        }
    }
    return lines;
}

struct Span {
    std::size_t begin, end;  // byte offsets into the text laid out
};

// Where the lines of `text` begin and end: at each '\n' (not part of any line) and, when `wraps`,
// where fillParagraph ends them. At most `maxLines`.
std::vector<Span> lineSpans(FontFace* font, const std::string& text, bool wraps, float limit, int maxLines) {
    std::vector<Span> spans;
    std::size_t start = 0;
    while (start <= text.size() && int(spans.size()) < maxLines) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        if (!wraps || end == start) {
            spans.push_back({start, end});
        } else {
            std::size_t at = start;
            for (const Line& line : fillParagraph(font, text.substr(start, end - start), limit)) {
                spans.push_back({at, at + line.text.size()});
                at += line.text.size();
            }
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    if (int(spans.size()) > maxLines) spans.resize(maxLines);
    return spans;
}

// Typing a page out lays out each longer start of it with the whole page's lines: the page's
// lines are worked out once, not once a character (which made a long page slower per character
// than a short one).
struct PageLines {
    FontFace* font = nullptr;
    uint64_t generation = 0;
    std::string text;
    bool wraps = false;
    float limit = 0.f;
    int maxLines = 0;
    std::vector<Span> spans;
};

const std::vector<Span>& pageSpans(FontFace* font, const std::string& text, bool wraps, float limit, int maxLines) {
    static thread_local PageLines kept;
    const uint64_t generation = fontGeneration();
    if (kept.font != font || kept.generation != generation || kept.wraps != wraps || kept.limit != limit ||
        kept.maxLines != maxLines || kept.text != text) {
        kept.spans = lineSpans(font, text, wraps, limit, maxLines);
        kept.font = font;
        kept.generation = generation;
        kept.text = text;
        kept.wraps = wraps;
        kept.limit = limit;
        kept.maxLines = maxLines;
    }
    return kept.spans;
}

// Lines drawn lately, so a text drawn again with one more character (or line) draws only what is
// new: the glyphs of its other lines come from here.
struct DrawnLine {
    FontFace* font;
    uint64_t generation;
    std::string text;
    std::vector<uint8_t> coverage;
    int width, height;
};

const DrawnLine* drawLineKept(FontFace* font, const std::string& line) {
    static thread_local std::vector<DrawnLine> kept;  // most recently drawn last
    constexpr std::size_t kMostLines = 32;
    const uint64_t generation = fontGeneration();
    for (std::size_t i = kept.size(); i-- > 0;) {
        const DrawnLine& d = kept[i];
        if (d.font != font || d.generation != generation || d.text != line) continue;
        if (i + 1 != kept.size()) std::rotate(kept.begin() + long(i), kept.begin() + long(i) + 1, kept.end());
        return &kept.back();
    }
    DrawnLine d{font, generation, line, {}, 0, 0};
    if (!font->drawLine(line, d.coverage, d.width, d.height)) return nullptr;
    if (kept.size() >= kMostLines) kept.erase(kept.begin());
    kept.push_back(std::move(d));
    return &kept.back();
}

}  // namespace

bool layoutText(const std::string& text, int pixelSize, float wrapWidth, TextLayout& out, const std::string* breakAs) {
    out = TextLayout{};
    FontFace* font = fontForPixelSize(pixelSize);
    if (!font) return false;
    out.lineSkip = std::max(1, font->lineSkip());
    out.lineHeight = std::max(1, font->lineHeight());
    if (text.empty()) return true;  // no lines: (0, 0)
    const bool wraps = wrapWidth > 0.f;
    const float limit = wraps ? wrapWidth : float(kMaxTextPixels);
    const int maxLines = std::max(1, (kMaxTextPixels - out.lineHeight) / out.lineSkip + 1);

    // A text that is the start of `breakAs` keeps the lines `breakAs` has: a text revealed
    // character by character never moves a word from one line to another.
    const bool partOf = breakAs && breakAs->size() > text.size() && breakAs->compare(0, text.size(), text) == 0;
    const std::vector<Span> own = partOf ? std::vector<Span>() : lineSpans(font, text, wraps, limit, maxLines);
    for (const Span& span : partOf ? pageSpans(font, *breakAs, wraps, limit, maxLines) : own) {
        if (span.begin > text.size()) break;
        // Past the end of the text so far: only the empty line just begun by a newline shows.
        if (span.begin == text.size() && !(span.begin > 0 && text[span.begin - 1] == '\n')) break;
        std::string line = text.substr(span.begin, std::min(span.end, text.size()) - span.begin);
        trimTrailingSpaces(line);
        int w = widthOf(font, line);
        if (w > kMaxTextPixels) {
            line = fitting(font, line, kMaxTextPixels);
            w = widthOf(font, line);
        }
        out.lines.push_back(std::move(line));
        out.widths.push_back(w);
    }
    for (int w : out.widths) out.width = std::max(out.width, w);
    out.height = int(out.lines.size() - 1) * out.lineSkip + out.lineHeight;
    return true;
}

bool renderText(const TextLayout& layout, int pixelSize, Color3B rgb, LineAlign align, std::vector<uint8_t>& rgba) {
    const int W = layout.width, H = layout.height;
    rgba.assign(static_cast<std::size_t>(std::max(0, W)) * std::max(0, H) * 4, 0);
    if (W <= 0 || H <= 0) return true;
    for (std::size_t p = 0; p < rgba.size(); p += 4) {
        rgba[p] = rgb.r;
        rgba[p + 1] = rgb.g;
        rgba[p + 2] = rgb.b;
    }
    FontFace* font = fontForPixelSize(pixelSize);
    if (!font) return false;
    for (std::size_t n = 0; n < layout.lines.size(); ++n) {
        const std::string& line = layout.lines[n];
        if (line.empty()) continue;
        const DrawnLine* drawn = drawLineKept(font, line);
        if (!drawn) continue;
        const std::vector<uint8_t>& coverage = drawn->coverage;
        const int cw = drawn->width, ch = drawn->height;
        const int lw = std::min(cw, W);
        int x0 = 0;
        if (align == LineAlign::Center) x0 = (W - layout.widths[n]) / 2;
        else if (align == LineAlign::Right) x0 = W - layout.widths[n];
        x0 = std::clamp(x0, 0, W);
        const int y0 = int(n) * layout.lineSkip;
        for (int y = 0; y < ch && y0 + y < H; ++y) {
            const uint8_t* src = coverage.data() + static_cast<std::size_t>(y) * cw;
            uint8_t* dst = rgba.data() + (static_cast<std::size_t>(y0 + y) * W + x0) * 4;
            for (int x = 0; x < lw && x0 + x < W; ++x) {
                const unsigned a = src[x];
                uint8_t& da = dst[x * 4 + 3];
                // Lines that overlap (a tall glyph over the next line) add their coverage.
                da = uint8_t(a + da - (a * da + 127) / 255);
            }
        }
    }
    return true;
}

}  // namespace engine
