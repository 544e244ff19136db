// The rendering view's numbers: the window (frame) size in pixels, the design canvas and the
// show-all policy that fits the canvas whole inside the window with bars on two sides.
#pragma once

#include <string>

#include "engine/core/Geometry.h"

namespace engine {

enum class ResolutionPolicy {
    ExactFit = 0,
    NoBorder = 1,
    ShowAll = 2,  // uniform scale, whole canvas visible, letterbox or pillarbox bars
};

class View {
public:
    explicit View(std::string title, Size frameSize = {640.f, 1136.f});
    virtual ~View() = default;

    const std::string& getTitle() const { return title_; }
    // The window's drawable size in pixels; sizes below 1 are taken as 1.
    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frame_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }

    // Pixels per design point along each axis (equal under ShowAll).
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Where the canvas lands in the window, in pixels, origin top left (SDL's convention).
    Rect getViewportInPixels() const { return viewport_; }
    // A window pixel (origin top left) -> design point (origin bottom left). Points in the bars
    // map outside the canvas.
    Vec2 windowToDesign(Vec2 pixel) const;
    // A design point -> window pixel.
    Vec2 designToWindow(Vec2 point) const;

private:
    void recompute();
    std::string title_;
    Size frame_;
    Size design_{640.f, 1136.f};
    ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    Rect viewport_;
};

}  // namespace engine
