// Where design points land on a frame's target: the view's show-all viewport in pixels (origin top
// left), each point snapped to the pixel grid the same way the viewport's clip is, so edges never
// leave a gap or a seam and every back end puts them on the same pixels. Private to
// engine/src/render.
#pragma once

#include <cmath>

#include "engine/core/Geometry.h"
#include "engine/core/View.h"

namespace engine {

struct PixelGrid {
    float originX = 0.f, originY = 0.f;
    float scaleX = 1.f, scaleY = 1.f;
    float designHeight = 1136.f;
    // The viewport's clip in whole pixels, edges snapped as points are, so a full-canvas box fills
    // it exactly: no bar pixel gets colour and no canvas pixel is cut. Empty when x1 <= x0 or y1 <= y0.
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;

    static PixelGrid of(const View& view) {
        const Rect vp = view.getViewportInPixels();
        auto snap = [](float v) { return int(std::floor(v + 0.5f)); };
        return {vp.origin.x,
                vp.origin.y,
                view.getScaleX(),
                view.getScaleY(),
                view.getDesignResolutionSize().height,
                snap(vp.origin.x),
                snap(vp.origin.y),
                snap(vp.origin.x + vp.size.width),
                snap(vp.origin.y + vp.size.height)};
    }
    // Design point (origin bottom left) -> target pixel (origin top left).
    Vec2 toPixel(Vec2 p) const {
        return {std::floor(originX + p.x * scaleX + 0.5f), std::floor(originY + (designHeight - p.y) * scaleY + 0.5f)};
    }
};

}  // namespace engine
