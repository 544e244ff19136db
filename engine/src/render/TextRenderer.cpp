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
    // Lines are measured as they grow, each try from the one before when it is a start of it.
    std::string measured;
    int measuredWidth = 0;
    auto fits = [&](const std::string& s) {
        std::string t = trimmed(s);
        if (t != measured) {
            measuredWidth = growsFrom(t, measured) ? font->widthOfLonger(measured, measuredWidth, t) : widthOf(font, t);
            measured = std::move(t);
        }
        return measuredWidth <= limit;
    };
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
    std::vector<int> widths;  // of each whole line as laid out (trimmed); -1 until measured
    std::string part;         // the line last shown in part, and its width
    int partWidth = 0;
};

PageLines& pageLines(FontFace* font, const std::string& text, bool wraps, float limit, int maxLines) {
    static thread_local PageLines kept;
    const uint64_t generation = fontGeneration();
    if (kept.font != font || kept.generation != generation || kept.wraps != wraps || kept.limit != limit ||
        kept.maxLines != maxLines || kept.text != text) {
        kept.spans = lineSpans(font, text, wraps, limit, maxLines);
        kept.widths.assign(kept.spans.size(), -1);
        kept.part.clear();
        kept.font = font;
        kept.generation = generation;
        kept.text = text;
        kept.wraps = wraps;
        kept.limit = limit;
        kept.maxLines = maxLines;
    }
    return kept;
}

// Lines drawn lately, so a text drawn again with one more character (or line) draws only what is
// new: the glyphs of its other lines come from here.
struct DrawnLine {
    FontFace* font;
    uint64_t generation;
    std::string text;
    std::shared_ptr<const LineCoverage> drawn;
};

std::shared_ptr<const LineCoverage> drawLineKept(FontFace* font, const std::string& line) {
    static thread_local std::vector<DrawnLine> kept;  // most recently drawn last
    constexpr std::size_t kMostLines = 32;
    const uint64_t generation = fontGeneration();
    for (std::size_t i = kept.size(); i-- > 0;) {
        const DrawnLine& d = kept[i];
        if (d.font != font || d.generation != generation || d.text != line) continue;
        if (i + 1 != kept.size()) std::rotate(kept.begin() + long(i), kept.begin() + long(i) + 1, kept.end());
        return kept.back().drawn;
    }
    // A line typed out is drawn from the drawing of the start it grew from, when that is kept.
    const DrawnLine* start = nullptr;
    for (std::size_t i = kept.size(); i-- > 0 && !start;) {
        const DrawnLine& d = kept[i];
        if (d.font == font && d.generation == generation && growsFrom(line, d.text)) start = &d;
    }
    auto made = std::make_shared<LineCoverage>();
    const bool drawn = start ? font->drawLongerLine(start->text, start->drawn->coverage, start->drawn->width,
                                                    start->drawn->height, line, made->coverage, made->width,
                                                    made->height)
                             : font->drawLine(line, made->coverage, made->width, made->height);
    if (!drawn) return nullptr;
    if (kept.size() >= kMostLines) kept.erase(kept.begin());
    kept.push_back({font, generation, line, made});
    return made;
}

// Where renderText puts the left end of line `n`.
int lineLeft(const TextLayout& layout, std::size_t n, LineAlign align) {
    const int W = layout.width;
    int x0 = 0;
    if (align == LineAlign::Center) x0 = (W - layout.widths[n]) / 2;
    else if (align == LineAlign::Right) x0 = W - layout.widths[n];
    return std::clamp(x0, 0, W);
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
    // The whole page itself takes the lines kept for it (the same lines, worked out once).
    const bool wholePage = breakAs && *breakAs == text;
    PageLines* page = partOf || wholePage ? &pageLines(font, *breakAs, wraps, limit, maxLines) : nullptr;
    const std::vector<Span> own = page ? std::vector<Span>() : lineSpans(font, text, wraps, limit, maxLines);
    const std::vector<Span>& spans = page ? page->spans : own;
    for (std::size_t n = 0; n < spans.size(); ++n) {
        const Span& span = spans[n];
        if (span.begin > text.size()) break;
        // Past the end of the text so far: only the empty line just begun by a newline shows.
        if (span.begin == text.size() && !(span.begin > 0 && text[span.begin - 1] == '\n')) break;
        std::string line = text.substr(span.begin, std::min(span.end, text.size()) - span.begin);
        trimTrailingSpaces(line);
        // The page's lines shown whole are measured once for the whole reveal.
        const bool whole = page && span.end <= text.size();
        // The line being typed is measured from where it stood a character ago.
        auto grown = [&] {
            const std::string& part = page->part;
            const int w = growsFrom(line, part) ? font->widthOfLonger(part, page->partWidth, line) : widthOf(font, line);
            page->part = line;
            page->partWidth = w;
            return w;
        };
        if (whole && page->widths[n] < 0) page->widths[n] = grown();
        int w = 0;
        if (whole) {
            w = page->widths[n];
        } else if (page && !line.empty()) {
            w = grown();
        } else {
            w = widthOf(font, line);
        }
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

std::shared_ptr<const LineCoverage> drawnLine(int pixelSize, const std::string& line) {
    FontFace* font = fontForPixelSize(pixelSize);
    if (!font || line.empty()) return nullptr;
    return drawLineKept(font, line);
}

bool composeText(const TextLayout& layout, int pixelSize, Color3B rgb, LineAlign align, const PixelRect& area,
                 uint8_t* rgba) {
    const int W = layout.width, H = layout.height;
    const int ax0 = std::max(area.x, 0), ay0 = std::max(area.y, 0);
    const int ax1 = std::min(area.x + area.width, W), ay1 = std::min(area.y + area.height, H);
    const std::size_t stride = static_cast<std::size_t>(std::max(area.width, 0)) * 4;
    auto at = [&](int x, int y) { return rgba + static_cast<std::size_t>(y - area.y) * stride + std::size_t(x - area.x) * 4; };
    for (int y = ay0; y < ay1; ++y) {
        uint8_t* p = at(ax0, y);
        for (int x = ax0; x < ax1; ++x, p += 4) {
            p[0] = rgb.r;
            p[1] = rgb.g;
            p[2] = rgb.b;
            p[3] = 0;
        }
    }
    if (ax1 <= ax0 || ay1 <= ay0) return true;
    FontFace* font = fontForPixelSize(pixelSize);
    if (!font) return false;
    for (std::size_t n = 0; n < layout.lines.size(); ++n) {
        const std::string& line = layout.lines[n];
        const int y0 = int(n) * layout.lineSkip;
        if (line.empty() || y0 >= ay1) continue;
        // A line above the area may still reach into it (a tall glyph over the next line).
        const std::shared_ptr<const LineCoverage> drawn = drawLineKept(font, line);
        if (!drawn) continue;
        const std::vector<uint8_t>& coverage = drawn->coverage;
        const int cw = drawn->width, ch = drawn->height;
        const int x0 = lineLeft(layout, n, align);
        // The line's pixels inside the picture, as far as they fall in the area.
        const int lx0 = std::max(ax0, x0), lx1 = std::min({ax1, x0 + std::min(cw, W), W});
        const int ly0 = std::max(ay0, y0), ly1 = std::min({ay1, y0 + ch, H});
        for (int y = ly0; y < ly1; ++y) {
            const uint8_t* src = coverage.data() + static_cast<std::size_t>(y - y0) * cw + (lx0 - x0);
            uint8_t* dst = at(lx0, y) + 3;
            for (int x = lx0; x < lx1; ++x, ++src, dst += 4) {
                const unsigned a = *src;
                uint8_t& da = *dst;
                // Lines that overlap (a tall glyph over the next line) add their coverage.
                da = uint8_t(a + da - (a * da + 127) / 255);
            }
        }
    }
    return true;
}

bool renderText(const TextLayout& layout, int pixelSize, Color3B rgb, LineAlign align, std::vector<uint8_t>& rgba) {
    const int W = layout.width, H = layout.height;
    rgba.assign(static_cast<std::size_t>(std::max(0, W)) * std::max(0, H) * 4, 0);
    if (W <= 0 || H <= 0) return true;
    return composeText(layout, pixelSize, rgb, align, PixelRect{0, 0, W, H}, rgba.data());
}

}  // namespace engine
