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

class DrawList : public Renderer {
public:
    // One recorded call, as it was made.
    struct Call {
        Texture* texture;  // null for a filled box; not retained (see replay)
        uint64_t version;  // the texture's content version when recorded; 0 for a box
        Rect source;       // the texture's sub-rectangle; empty for a box
        Affine world;
        Size size;
        Color4B color;  // the tint, or the box's colour
        bool opaqueTexture = false;  // drawn with drawOpaqueTexture
    };

    void drawTexture(Texture& texture, uint64_t version, const Rect& source, const Affine& world, Size size,
                     Color4B tint) override;
    void drawOpaqueTexture(Texture& texture, uint64_t version, const Rect& source, const Affine& world, Size size,
                           Color4B tint) override;
    void fillRect(const Affine& world, Size size, Color4B color) override;

    // Makes the recorded calls on `target`, in order, but for those hiddenCalls() finds hidden.
    // The textures are not retained: replay in the frame that recorded, before any of them can
    // be released.
    void replay(Renderer& target) const;
    // For each call, whether a later call hides it whole: an axis-aligned draw whose box lies
    // inside the box of a later axis-aligned opaque texture at full tint alpha, or of a later
    // opaque box. Exact: boxes are compared as the renderers place them (both corners through
    // the same transform, and the design-to-pixel mapping keeps one box inside another), and a
    // turned draw is neither hidden nor hides.
    std::vector<bool> hiddenCalls() const;
    void clear() { calls_.clear(); }
    std::size_t size() const { return calls_.size(); }
    bool empty() const { return calls_.empty(); }

    // True when both lists make the same calls in the same order: the same pictures (a texture is
    // told by its content version, so changed pixels count as a change), boxes, transforms and
    // tints. Float fields compare exactly.
    bool sameAs(const DrawList& other) const;
    // The calls in the order they were made (to inspect a frame, e.g. in tests); valid until the
    // next recording or clear().
    const std::vector<Call>& calls() const { return calls_; }

private:
    static bool same(const Call& a, const Call& b);
    std::vector<Call> calls_;
};

}  // namespace engine
