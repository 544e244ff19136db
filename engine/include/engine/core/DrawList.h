// A frame's drawing kept as the list of calls it made: recorded through the Renderer interface,
// compared with another frame's list, and replayed onto a real renderer. The frame loop uses it to
// leave the screen alone when a frame would draw exactly what is already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Renderer.h"

namespace engine {

// The content version of a picture: new whenever its pixels change, unique across all pictures of
// the process. Textures belong to the render layer, which defines this (Texture::version()).
uint64_t contentVersion(const Texture& texture);

class DrawList : public Renderer {
public:
    void drawTexture(Texture& texture, const Rect& source, const Affine& world, Size size, Color4B tint) override;
    void fillRect(const Affine& world, Size size, Color4B color) override;

    // Makes the recorded calls on `target`, in order. The textures are not retained: replay in the
    // frame that recorded, before any of them can be released.
    void replay(Renderer& target) const;
    void clear() { calls_.clear(); }
    std::size_t size() const { return calls_.size(); }
    bool empty() const { return calls_.empty(); }

    // True when both lists make the same calls in the same order: the same pictures (a texture is
    // told by its content version, so changed pixels count as a change), boxes, transforms and
    // tints. Float fields compare exactly.
    bool sameAs(const DrawList& other) const;

private:
    struct Call {
        Texture* texture;    // null for a filled box; only dereferenced by replay()
        uint64_t version;    // the texture's content version when recorded
        Rect source;
        Affine world;
        Size size;
        Color4B color;
    };
    static bool same(const Call& a, const Call& b);
    std::vector<Call> calls_;
};

}  // namespace engine
