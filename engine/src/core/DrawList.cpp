#include "engine/core/DrawList.h"

#include <algorithm>

namespace engine {

void DrawList::drawTexture(Texture& texture, uint64_t version, const Rect& source, const Affine& world, Size size,
                           Color4B tint) {
    calls_.push_back(Call{&texture, version, source, world, size, tint});
}

void DrawList::drawOpaqueTexture(Texture& texture, uint64_t version, const Rect& source, const Affine& world,
                                 Size size, Color4B tint) {
    calls_.push_back(Call{&texture, version, source, world, size, tint, true});
}

void DrawList::fillRect(const Affine& world, Size size, Color4B color) {
    calls_.push_back(Call{nullptr, 0, Rect(), world, size, color});
}

namespace {

struct Box {
    float x0, y0, x1, y1;
    bool inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

// The call's box on the design canvas, from the same two corners the renderers place it by;
// false for a turned or sheared draw (and for one whose numbers are not finite: NaN compares
// false, so it is never inside anything).
bool boxOf(const DrawList::Call& c, Box& box) {
    if (c.world.b != 0.f || c.world.c != 0.f) return false;
    const Vec2 p = c.world.apply({0.f, 0.f}), q = c.world.apply({c.size.width, c.size.height});
    box = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    return true;
}

bool hidesBelow(const DrawList::Call& c) {
    return c.color.a == 255 && (c.texture == nullptr || c.opaqueTexture);
}

// Covers kept while walking down a frame: the topmost few are what hides most (a background
// under everything); more would only cost comparisons, never exactness.
constexpr std::size_t kMostCovers = 16;

}  // namespace

std::vector<bool> DrawList::hiddenCalls() const {
    std::vector<bool> hidden(calls_.size(), false);
    std::vector<Box> covers;
    for (std::size_t i = calls_.size(); i-- > 0;) {
        const Call& c = calls_[i];
        Box box;
        if (!boxOf(c, box)) continue;
        bool under = false;
        for (const Box& cover : covers)
            if (box.inside(cover)) {
                under = true;
                break;
            }
        hidden[i] = under;
        if (!under && hidesBelow(c) && covers.size() < kMostCovers) covers.push_back(box);
    }
    return hidden;
}

void DrawList::replay(Renderer& target) const {
    const std::vector<bool> hidden = hiddenCalls();
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        if (hidden[i]) continue;
        const Call& c = calls_[i];
        if (!c.texture) target.fillRect(c.world, c.size, c.color);
        else if (c.opaqueTexture) target.drawOpaqueTexture(*c.texture, c.version, c.source, c.world, c.size, c.color);
        else target.drawTexture(*c.texture, c.version, c.source, c.world, c.size, c.color);
    }
}

bool DrawList::same(const Call& a, const Call& b) {
    // Versions are unique across textures, so equal versions mean the same pixels in the same texture.
    return a.version == b.version && (a.texture == nullptr) == (b.texture == nullptr) &&
           a.opaqueTexture == b.opaqueTexture && a.color == b.color &&
           a.size == b.size && a.source.origin == b.source.origin && a.source.size == b.source.size &&
           a.world.a == b.world.a && a.world.b == b.world.b && a.world.c == b.world.c && a.world.d == b.world.d &&
           a.world.tx == b.world.tx && a.world.ty == b.world.ty;
}

bool DrawList::sameAs(const DrawList& other) const {
    if (calls_.size() != other.calls_.size()) return false;
    for (std::size_t i = 0; i < calls_.size(); ++i)
        if (!same(calls_[i], other.calls_[i])) return false;
    return true;
}

}  // namespace engine
