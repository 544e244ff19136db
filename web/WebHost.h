// Runs the application object in a browser page: sets up the engine's services, makes the WebGL
// canvas, launches the app and drives it from the page's animation frames; the page's pointers,
// keys and lifecycle arrive through the velumine_* functions (main.cpp). With a script it plays
// the launcher's script language as a headless run does: virtual clock, seeded random source,
// a 640 x 1136 drawing buffer, the player's input ignored while it runs. When a script has ended
// (without `quit`) the game goes on live on that clock, and the page may run more scripts.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PageLog.h"
#include "ScriptDriver.h"
#include "ScriptHost.h"
#include "engine/core/Application.h"
#include "engine/core/Geometry.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Log.h"
#include "engine/render/Canvas.h"

namespace web {

struct WebOptions {
    std::string script;  // a script file in the virtual file system; empty: the player plays
    std::string data = "player";  // the store's name: runs with different names share nothing
};

// Reads "--script FILE" and "--data NAME" (the page passes the query's script and data so);
// false with `error` set for anything else.
bool parseWebOptions(const std::vector<std::string>& args, WebOptions& out, std::string& error);

class WebHost : public desktop::ScriptHost {
public:
    WebHost(WebOptions options, std::unique_ptr<engine::Application> app);
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Services, canvas, view, the app's launch, then the script (when one is given). False with
    // `error` set when there is no canvas (no WebGL), the app refuses to launch or the script
    // cannot be read.
    bool start(std::string& error);

    // One animation frame of the page at `nowMs` (the page's clock): a real frame of the game,
    // or a slice of the script. False once there is nothing more to run (after `quit`).
    bool animationFrame(double nowMs);

    // Runs `text` in the script language from the next animation frame, in a run that began
    // scripted (?script=), once the script before it has ended. False with `error` set otherwise.
    bool runScript(const std::string& text, std::string& error);

    // The page's input, in drawing-buffer pixels from the top left. `pointer` is the page's
    // pointer id, `mouse` whether it is the mouse (touch id 0) rather than a finger.
    enum class Phase { Down, Move, Up, Cancel };
    void pointer(Phase phase, int pointer, bool mouse, float x, float y);
    // The page's visibility: hidden is the background step, shown the foreground one; the page
    // going away (pagehide) passes through the background step too, so progress is saved.
    enum class Lifecycle { Hidden, Shown, PageHide };
    void lifecycle(Lifecycle change);
    // The drawing buffer now has `pixels` (the page resized the canvas for its element's size
    // and the device pixel ratio).
    void resized(engine::Size pixels);
    bool scripted() const { return driver_ != nullptr; }
    // A script is running: the player's input and the page's lifecycle wait.
    bool scriptRunning() const { return scriptRunning_; }

    // ScriptHost
    bool frame(float dt, bool draw) override;
    void enterBackground() override;
    void enterForeground() override;
    void endRun() override;
    bool pressKey(const std::string& name) override;
    std::string knownKeys() const override { return "escape, backspace, space or return"; }
    bool callEntryPoint(const std::string& name) override;
    std::vector<std::string> takeJavaCalls() override;
    bool screenshot(const std::string& file) override;
    engine::RecordingAudio& recordedAudio() override { return *recorder_; }
    bool hasVirtualClock() const override { return clock_ != nullptr; }
    double clockSeconds() const override;
    void setClockSeconds(double seconds) override;

private:
    void setUpServices();
    bool startScript(std::string& error);
    void scriptSlice();
    void liveFrame(double nowMs);
    void cancelPresses();

    WebOptions options_;
    std::unique_ptr<engine::Application> app_;
    std::unique_ptr<engine::Canvas> canvas_;
    engine::VirtualClock* clock_ = nullptr;       // owned by the director; null when real
    engine::RecordingAudio* recorder_ = nullptr;  // owned by the director or by ownedRecorder_
    std::unique_ptr<engine::RecordingAudio> ownedRecorder_;  // behind the tee of a page with sound
    std::optional<engine::LogCapture> log_;        // a script's `print log`
    PageLogStream scriptOut_{false};
    PageLogStream scriptErr_{true};
    std::unique_ptr<std::istringstream> scriptText_;  // the running script's lines
    std::unique_ptr<desktop::ScriptDriver> driver_;
    bool background_ = false;
    bool scriptRunning_ = false;
    bool finished_ = false;  // a script quit: the run is over
    double lastMs_ = -1.0;  // the previous animation frame; negative: none since the loop (re)started
    std::map<int, int> fingers_;  // page pointer id -> touch id (1, 2, ...); the mouse is 0
    std::map<int, engine::Vec2> pressed_;  // touch id -> where it was last, while it is down
};

}  // namespace web
