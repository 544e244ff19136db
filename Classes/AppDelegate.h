// The game's application object: configures the surface, the canvas, the frame rate and the
// search folders, starts the first scene, and reacts to background and foreground.
#pragma once

#include "engine/core/Application.h"

class AppDelegate : public engine::Application {
public:
    void initGLContextAttrs() override;
    void applicationWillLaunch() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
