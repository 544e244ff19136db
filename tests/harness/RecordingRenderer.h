// What a node tree draws, read back call by call: the engine's own draw list serves as the
// tests' recording renderer, with a few read-outs the tests share.
#pragma once

#include <vector>

#include "engine/core/DrawList.h"

namespace harness {

using RecordingRenderer = engine::DrawList;
using DrawCall = engine::DrawList::Call;

// The centre of a call's box on the canvas.
inline engine::Vec2 centreOf(const DrawCall& c) { return c.world.apply({c.size.width * 0.5f, c.size.height * 0.5f}); }

// Only the calls that drew a picture, in order.
inline std::vector<DrawCall> pictureCalls(const engine::DrawList& drawn) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : drawn.calls())
        if (c.texture) out.push_back(c);
    return out;
}

// Only the filled boxes, in order.
inline std::vector<DrawCall> boxCalls(const engine::DrawList& drawn) {
    std::vector<DrawCall> out;
    for (const DrawCall& c : drawn.calls())
        if (!c.texture) out.push_back(c);
    return out;
}

}  // namespace harness
