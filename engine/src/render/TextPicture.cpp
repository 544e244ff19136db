#include "TextPicture.h"

#include <algorithm>
#include <cstring>

#include "TextRenderer.h"

namespace engine {

namespace {

struct Columns {
    int first = 0, end = 0;  // [first, end); empty when first >= end
};

// Where the first `n` bytes of `a` and `b` first differ; n when they are alike. Blocks are
// compared first: rows of a line are alike for most of their length.
int firstDifference(const uint8_t* a, const uint8_t* b, int n) {
    constexpr int kBlock = 32;
    int x = 0;
    while (x + kBlock <= n && std::memcmp(a + x, b + x, kBlock) == 0) x += kBlock;
    while (x < n && a[x] == b[x]) ++x;
    return x;
}

// The columns where two drawings of one line differ, as renderText places them (from the
// picture's left, `rows` rows, each cut at its picture's width).
Columns differingColumns(const LineCoverage* before, int beforeWidth, const LineCoverage* after, int afterWidth,
                         int rows) {
    const int aw = before ? std::min(before->width, beforeWidth) : 0;
    const int bw = after ? std::min(after->width, afterWidth) : 0;
    const int span = std::max(aw, bw);
    int first = span, end = 0;
    std::vector<uint8_t> blank(static_cast<std::size_t>(std::max(span, 0)), 0);
    for (int y = 0; y < rows; ++y) {
        // The row as placed: cut at the picture's width, nothing past the line's own end.
        auto row = [&](const LineCoverage* c, int w) {
            return c && y < c->height && w > 0 ? c->coverage.data() + static_cast<std::size_t>(y) * c->width : nullptr;
        };
        const uint8_t* a = row(before, aw);
        const uint8_t* b = row(after, bw);
        const int wa = a ? aw : 0, wb = b ? bw : 0;
        if (!a) a = blank.data();
        if (!b) b = blank.data();
        auto value = [&](const uint8_t* r, int w, int x) { return x < w ? r[x] : uint8_t(0); };
        const int common = std::min(wa, wb);
        int x = firstDifference(a, b, std::min(common, first));
        while (x < first && value(a, wa, x) == value(b, wb, x)) ++x;
        first = std::min(first, x);
        if (x == span) continue;  // alike all along
        int last = span;
        while (last > std::max(end, common) && value(a, wa, last - 1) == value(b, wb, last - 1)) --last;
        while (last > end && last <= common && a[last - 1] == b[last - 1]) --last;
        end = std::max(end, last);
    }
    return first < end ? Columns{first, end} : Columns{};
}

}  // namespace

Texture* TextPicture::show(const std::shared_ptr<const TextLayout>& layout, int pixelSize, Color3B rgb,
                           int roomWidth, int roomHeight) {
    if (!layout || layout->width <= 0 || layout->height <= 0) {
        layout_ = layout;
        return nullptr;
    }
    const int width = std::max(roomWidth, layout->width), height = std::max(roomHeight, layout->height);
    const bool same = texture_ && layout_ && pixelSize == pixelSize_ && rgb == rgb_ &&
                      generation_ == fontGeneration() && texture_->getWidth() == width &&
                      texture_->getHeight() == height;
    if (!(same && layout_->width > 0 && grow(*layout))) {
        pixelSize_ = pixelSize;
        rgb_ = rgb;
        generation_ = fontGeneration();
        composeWhole(*layout, width, height);
    }
    layout_ = layout;
    return texture_.get();
}

bool TextPicture::grow(const TextLayout& next) {
    const TextLayout& was = *layout_;
    if (next.lineSkip != was.lineSkip || next.lineHeight != was.lineHeight) return false;
    if (next.width < was.width || next.height < was.height || next.lines.size() < was.lines.size()) return false;
    const std::size_t last = was.lines.size() - 1;
    for (std::size_t n = 0; n < last; ++n)
        if (next.lines[n] != was.lines[n] || next.widths[n] != was.widths[n]) return false;
    // The text grows: the line it ended on goes on, or new lines follow it.
    if (next.lines[last].compare(0, was.lines[last].size(), was.lines[last]) != 0) return false;

    // What renderText would draw otherwise than before: what a wider picture no longer cuts off
    // of the lines above, rows of the lines begun since, and the columns where the last line's
    // drawing changed (a new glyph, and whatever its ink reaches of the glyphs before it).
    PixelRect changed;
    for (std::size_t n = 0; n < last && next.width > was.width; ++n) {
        std::shared_ptr<const LineCoverage> line = drawnLine(pixelSize_, next.lines[n]);
        if (!line || line->width <= was.width) continue;
        const int top = int(n) * next.lineSkip;
        changed = changed.united({was.width, top, std::min(line->width, next.width) - was.width,
                                  std::min(line->height, next.height - top)});
    }
    if (next.lines.size() > was.lines.size()) {
        const int top = std::min(int(last + 1) * next.lineSkip, was.height);
        changed = changed.united({0, top, next.width, next.height - top});
    }
    if (next.lines[last] != was.lines[last] || next.widths[last] != was.widths[last]) {
        const int top = int(last) * next.lineSkip;
        std::shared_ptr<const LineCoverage> before = drawnLine(pixelSize_, was.lines[last]);
        std::shared_ptr<const LineCoverage> after = drawnLine(pixelSize_, next.lines[last]);
        const int tall = std::max(before ? before->height : 0, after ? after->height : 0);
        const int rows = std::min(tall, next.height - top);
        const Columns columns = differingColumns(before.get(), was.width, after.get(), next.width, rows);
        if (columns.end > columns.first)
            changed = changed.united({columns.first, top, columns.end - columns.first, rows});
    }
    if (changed.empty()) return true;
    scratch_.resize(static_cast<std::size_t>(changed.width) * changed.height * 4);
    composeText(next, pixelSize_, rgb_, LineAlign::Left, changed, scratch_.data());
    texture_->updatePixels(changed, scratch_.data());
    return true;
}

void TextPicture::composeWhole(const TextLayout& next, int width, int height) {
    // Clear where the text is not: the text colour at no coverage, as renderText leaves it. (A
    // buffer of its own: the one kept for partial changes stays the size of a glyph or a line.)
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t p = 0; p < rgba.size(); p += 4) {
        rgba[p] = rgb_.r;
        rgba[p + 1] = rgb_.g;
        rgba[p + 2] = rgb_.b;
        rgba[p + 3] = 0;
    }
    composeText(next, pixelSize_, rgb_, LineAlign::Left, PixelRect{0, 0, width, height}, rgba.data());
    if (texture_ && texture_->getWidth() == width && texture_->getHeight() == height)
        texture_->replacePixels(width, height, rgba.data());
    else
        texture_ = Texture::createFromPixels(width, height, rgba.data());
}

}  // namespace engine
