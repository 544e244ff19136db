// The application object's base: the host calls these four operations, the game overrides them.
// The game library provides createApplication(); the host owns what it returns.
#pragma once

#include <memory>

namespace engine {

struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    virtual ~Application() = default;
    // Before the rendering surface is made.
    virtual void initGLContextAttrs() {}
    // Once, before the rendering surface is made and the engine launched: where slow work the
    // first screen needs (decoding its pictures) can start, to run while the engine starts.
    virtual void applicationWillLaunch() {}
    // Once, when the engine has launched; false aborts the start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    // Set by initGLContextAttrs through setSurfaceAttributes; read by the host.
    static void setSurfaceAttributes(const SurfaceAttributes& attrs);
    static SurfaceAttributes getSurfaceAttributes();
};

// Defined by the game: makes its application object.
std::unique_ptr<Application> createApplication();

}  // namespace engine
