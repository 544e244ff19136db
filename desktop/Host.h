// Runs the application object on the desktop: sets up the engine's services for a window or a
// headless run, opens the canvas, launches the app, and drives frames and the lifecycle.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JavaHost.h"
#include "Journal.h"
#include "LogFile.h"
#include "Mute.h"
#include "Notices.h"
#include "Options.h"
#include "ScriptHost.h"
#include "engine/core/Application.h"
#include "engine/core/Geometry.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Clock.h"
#include "engine/render/Canvas.h"

union SDL_Event;

namespace engine {
class Renderer;
}

namespace desktop {

class Host : public ScriptHost {
public:
    // `app` is the game's or the demo's application object; the host owns it.
    Host(Options options, std::unique_ptr<engine::Application> app);
    // Ends the scenes and closes the services without saving anything (a run that ends normally
    // has passed through endRun, where the app saves), then closes the canvas.
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Services, canvas, the Java side, view, then the app's launch. False with `error` set when
    // the canvas cannot be made or the app refuses to launch.
    bool start(std::string& error);

    // One frame of `dt` seconds: a virtual clock advances by dt (also in the background: the
    // wall clock goes on while the app is away); the frame is drawn unless the app stopped the
    // loop. In a window, waits for the frame interval first and handles window events (input
    // from the player is ignored while a script drives). False once the window was closed.
    // With `draw` false a headless frame runs everything but the drawing, which nobody would see
    // (scripts draw the last frame of each run of frames); a window always draws.
    bool frame(float dt, bool draw = true) override;

    // The interactive loop in a window until it is closed: frames at the frame interval, input
    // mapped into design points, minimising sends the app to the background, and closing passes
    // through endRun(). Returns 0.
    int runWindowLoop();

    // Calls the exported entry point `name` as the Java side does: from a Java thread when the
    // JVM is live, else from a native thread. Returns once it returned; false when no such entry
    // point exists (nothing was called).
    bool callEntryPoint(const std::string& name) override;
    // The calls the Java side received since the last take, "call NAME ARG..."; none without a JVM.
    std::vector<std::string> takeJavaCalls() override;
    bool javaLive() const { return java_ != nullptr; }

    // A key as the window gets it, by the script driver's name: "escape" and "backspace" are the
    // phone's back, "space" and "return" press the visible go-on button, "m" switches sound off
    // and on, "f11" toggles fullscreen (nothing without a window). False for any other name
    // (nothing happens).
    bool pressKey(const std::string& name) override;
    // The names pressKey knows, for messages.
    static const char* keyNames() { return "escape, backspace, space, return, m or f11"; }
    std::string knownKeys() const override { return keyNames(); }
    bool isMuted() const { return mute_ && mute_->muted(); }
    // What the launcher shows over the game (toasts, the standing notice).
    Notices& notices() { return *notices_; }
    bool isFullscreen() const;

    // The app's lifecycle callbacks, as the platform would call them.
    void enterBackground() override;
    void enterForeground() override;
    // The run ends as a phone ends an app: through the background step first (unless the app is
    // already there), so the app can save what it holds.
    void endRun() override;
    bool inBackground() const { return background_; }

    const Options& options() const { return options_; }
    engine::Canvas& canvas() { return *canvas_; }
    // Every sound asked for since the start (headless: the only audio there is).
    engine::RecordingAudio& recordedAudio() override { return *recorder_; }
    bool screenshot(const std::string& file) override { return canvas_->saveScreenshot(file); }
    // A virtual clock: none unless the run has one (then the script may move it).
    bool hasVirtualClock() const override { return clock_ != nullptr; }
    double clockSeconds() const override;
    void setClockSeconds(double seconds) override;
    // The writable folder, ending in '/'.
    std::string writablePath() const;

private:
    void setUpFolders();   // the content, data and cache folders, and the log file
    void setUpServices();  // the clock, the random numbers, the sound
    void startJava();
    void advanceClock(double dt);
    void handleEvent(const SDL_Event& event, bool interactive, bool& quit);
    engine::Vec2 toDesign(float windowX, float windowY) const;
    void drawOverlay(engine::Renderer& renderer);
    void drawBanner(engine::Renderer& renderer);
    void startLogFile();
    void setWindowIcon();
    void toggleFullscreen();
    // Follows a switch to or from fullscreen until the window system has made it (see Host.cpp).
    void settleFullscreen(double dt);
    void syncFrameSize();
    void toggleMute();

    Options options_;
    std::unique_ptr<engine::Application> app_;
    std::unique_ptr<engine::Canvas> canvas_;
    std::unique_ptr<LogFile> logFile_;  // a window's debug lines; null headless
    std::unique_ptr<JavaHost> java_;  // null with --no-java or when the JVM could not start
    JournalReader javaCalls_;
    std::string tempDataDir_;  // removed at exit; empty when the data folder is the player's
    engine::VirtualClock* clock_ = nullptr;         // owned by the director
    engine::RecordingAudio* recorder_ = nullptr;    // owned by the director (headless) or by ownedRecorder_
    std::unique_ptr<engine::RecordingAudio> ownedRecorder_;
    std::unique_ptr<Notices> notices_ = std::make_unique<Notices>();
    int windowedWidth_ = 0, windowedHeight_ = 0;  // the window's size before it went fullscreen
    double fullscreenSettling_ = 0.0;            // seconds left to wait for the window system
    std::unique_ptr<MuteSetting> mute_;  // made with the services, once the data folder is known
    MuteGate* muteGate_ = nullptr;       // owned by the director's audio; null without a sound device
    bool background_ = false;   // the window is minimised or hidden
    bool mouseDown_ = false;
    engine::Vec2 lastMouse_;  // design point of the held mouse button
    std::map<long long, int> fingers_;  // SDL finger id -> touch id (1, 2, ...); the mouse is 0
    std::chrono::steady_clock::time_point nextFrame_;
};

}  // namespace desktop
