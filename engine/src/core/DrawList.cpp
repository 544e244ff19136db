#include "engine/core/DrawList.h"

namespace engine {

void DrawList::drawTexture(Texture& texture, uint64_t version, const Rect& source, const Affine& world, Size size,
                           Color4B tint) {
    calls_.push_back(Call{&texture, version, source, world, size, tint});
}

void DrawList::fillRect(const Affine& world, Size size, Color4B color) {
    calls_.push_back(Call{nullptr, 0, Rect(), world, size, color});
}

void DrawList::replay(Renderer& target) const {
    for (const Call& c : calls_) {
        if (c.texture) target.drawTexture(*c.texture, c.version, c.source, c.world, c.size, c.color);
        else target.fillRect(c.world, c.size, c.color);
    }
}

bool DrawList::same(const Call& a, const Call& b) {
    // Versions are unique across textures, so equal versions mean the same pixels in the same texture.
    return a.version == b.version && (a.texture == nullptr) == (b.texture == nullptr) && a.color == b.color &&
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
