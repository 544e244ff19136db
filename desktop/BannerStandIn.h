// The ad banner's quiet stand-in, drawn over the scene by a host's overlay where the Java side
// would show a real banner: the desktop's window and the browser have no ad network.
#pragma once

namespace engine {
class Renderer;
}

namespace desktop {

// Draws the band where the banner would be, when one is created and shown; nothing otherwise.
// In design points, as the overlay is drawn.
void drawBannerStandIn(engine::Renderer& renderer);

}  // namespace desktop
