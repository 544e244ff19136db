// A small scene made of the engine's widgets, for --demo runs and the script tests of the launcher
// itself (read-outs, taps and touches, the clock, the store, the Java journal): a picture, a
// title, a counting button, a disabled button, a share button and a scene change. The game's own
// behaviour is tested on the game.
#pragma once

#include <memory>

#include "engine/core/Application.h"

namespace desktop {

std::unique_ptr<engine::Application> createDemoApplication();

}  // namespace desktop
