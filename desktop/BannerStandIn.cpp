#include "BannerStandIn.h"

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/platform/AdBanner.h"

namespace desktop {

namespace {
// The device is the 640 x 1136 canvas at two pixels per banner unit, as the Java side reports
// the banner's size.
constexpr float kDevicePixelsPerUnit = 2.f;
}  // namespace

void drawBannerStandIn(engine::Renderer& renderer) {
    engine::AdBanner::State banner = engine::AdBanner::state();
    if (!banner.created || !banner.shown) return;
    // The placeholder covers what the real banner would.
    engine::Size design = engine::Director::getInstance()->getDesignSize();
    auto r = engine::AdBanner::placeIn(banner, int(design.width), int(design.height), kDevicePixelsPerUnit);
    engine::Affine at;
    at.tx = float(r.x);
    at.ty = design.height - float(r.y + r.height);  // placeIn's origin is top left
    engine::Size size{float(r.width), float(r.height)};
    // A quiet stand-in in the game's palette: blush paper under a pink rule, nothing written on it.
    renderer.fillRect(at, size, {250, 210, 212, 255});
    engine::Affine rule = at;
    rule.ty += size.height - 2.f;
    renderer.fillRect(rule, {size.width, 2.f}, {242, 167, 176, 255});
}

}  // namespace desktop
