// What the script driver needs of the host it plays in: frames, the lifecycle, keys, the Java
// side's entry points and calls, the virtual clock, recorded sounds and screenshots. The desktop's
// window or headless Host and the browser's host both implement it, so one driver serves both.
#pragma once

#include <string>
#include <vector>

namespace engine {
class RecordingAudio;
}

namespace desktop {

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // One frame of `dt` seconds (the virtual clock advances with it); with `draw` false the
    // drawing may be left out. False once the host was closed (no more frames will run).
    virtual bool frame(float dt, bool draw) = 0;
    // The app's lifecycle callbacks, as the platform would call them.
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    // The end of a run: through the background step first, unless the app is already there.
    virtual void endRun() = 0;

    // A key by the driver's name; false (nothing happens) for a name the host does not know.
    virtual bool pressKey(const std::string& name) = 0;
    // The names pressKey knows, for messages ("escape, backspace, ...").
    virtual std::string knownKeys() const = 0;

    // Calls the exported entry point `name` as the Java side does; false when there is none.
    virtual bool callEntryPoint(const std::string& name) = 0;
    // The calls the Java side received since the last take, "call NAME ARG...".
    virtual std::vector<std::string> takeJavaCalls() = 0;

    // Writes the last frame drawn as a PNG at `file`; false when it cannot.
    virtual bool screenshot(const std::string& file) = 0;
    // Every sound asked for since the start.
    virtual engine::RecordingAudio& recordedAudio() = 0;

    // A virtual wall clock, when the run has one (then the script may move it).
    virtual bool hasVirtualClock() const = 0;
    virtual double clockSeconds() const = 0;
    virtual void setClockSeconds(double seconds) = 0;
};

}  // namespace desktop
