#include "Host.h"

#include "WindowSystem.h"

#include <SDL.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "BannerStandIn.h"
#include "QuietAudio.h"
#include "TeeAudio.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/View.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Jni.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Texture.h"
#include "engine/ui/ContentCache.h"

namespace desktop {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

namespace {
constexpr const char* kJavaJournal = "java_calls.log";
constexpr const char* kLogFile = "velumine.log";
constexpr const char* kMuteFile = "launcher.conf";  // the launcher's own settings, apart from the game's
constexpr const char* kCannotSave = "进度暂时无法保存：数据文件夹写不进去";
constexpr const char* kIconFile = "res/icon.png";  // under the content root
// How long a switch to or from fullscreen may take the window system before it counts as refused.
constexpr double kFullscreenSettleSeconds = 0.5;
constexpr float kHeadlessWidth = 640.f, kHeadlessHeight = 1136.f;
constexpr float kWindowWidth = 450.f, kWindowHeight = 800.f;
// Below this the game's smallest texts fall under about 11 pixels and blur.
constexpr int kMinWindowWidth = 360, kMinWindowHeight = 640;
// A longer pause (a dragged window, a debugger) is not played as one huge step.
constexpr double kLongestFrame = 0.25;
}  // namespace

Host::Host(Options options, std::unique_ptr<engine::Application> app)
    : options_(std::move(options)), app_(std::move(app)) {}

Host::~Host() {
    java_.reset();  // share reports still under way are delivered (queued) first
    auto* director = engine::Director::getInstance();
    director->setBeforeDraw(nullptr);
    director->setAfterDraw(nullptr);
    director->setOverlay(nullptr);
    director->setWakeUp(nullptr);
    engine::jni::setQuietWithoutVM(false);
    director->reset();  // closes the settings store without a flush
    director->setRenderer(nullptr);
    director->setOpenGLView(nullptr);
    app_.reset();
    notices_.reset();  // its labels hold rendered texts
    engine::releaseAllContent();
    canvas_.reset();
    if (!tempDataDir_.empty()) {
        std::error_code ec;
        fs::remove_all(tempDataDir_, ec);
    }
    if (logFile_) engine::setLogOutput(nullptr);
}

std::string Host::writablePath() const { return engine::FileUtils::getInstance()->getWritablePath(); }

void Host::setUpFolders() {
    auto* files = engine::FileUtils::getInstance();
    files->setContentRoot(options_.resDir.empty() ? defaultContentRoot() : options_.resDir);

    std::string data = options_.dataDir;
    if (data.empty() && options_.headless) {
        // A headless run never touches the player's own progress unless told to.
        std::string tmpl = (fs::temp_directory_path() / "velumine-XXXXXX").string();
        if (mkdtemp(tmpl.data())) tempDataDir_ = data = tmpl;
    }
    if (data.empty()) data = defaultDataDir();
    files->setWritablePath(data, !tempDataDir_.empty());
    // Outside the data folder, so a headless run's throwaway folder does not lose them.
    files->setCachePath(defaultCacheDir());
    if (!options_.headless) startLogFile();
}

void Host::setUpServices() {
    auto* director = engine::Director::getInstance();
    mute_ = std::make_unique<MuteSetting>(writablePath() + kMuteFile);

    if (options_.virtualClock()) {
        auto clock = std::make_unique<engine::VirtualClock>(options_.clockStart.value_or(kDefaultClockStart));
        clock_ = clock.get();
        director->setClock(std::move(clock));
    } else {
        director->setClock(std::make_unique<engine::SystemClock>());
    }
    if (options_.seededRandom())
        director->setRandom(std::make_unique<engine::SeededRandom>(options_.seed.value_or(kDefaultSeed)));
    else
        director->setRandom(std::make_unique<engine::SystemRandom>());

    // A machine without sound makes the sound library complain on the terminal while it looks
    // for a device; the game goes on without one (sounds are recorded), which the log says.
    if (!options_.headless && !options_.verbose) silenceAudioLibrary();
    std::unique_ptr<engine::Audio> player = options_.headless ? nullptr : engine::createMixerAudio();
    if (player) {
        ownedRecorder_ = std::make_unique<engine::RecordingAudio>();
        recorder_ = ownedRecorder_.get();
        auto gate = std::make_unique<MuteGate>(std::move(player), mute_->muted());
        muteGate_ = gate.get();
        director->setAudio(std::make_unique<TeeAudio>(std::move(gate), *recorder_));
    } else {
        if (!options_.headless) engine::log("launcher: no audio device; sounds are only recorded");
        auto recorder = std::make_unique<engine::RecordingAudio>();
        recorder_ = recorder.get();
        director->setAudio(std::move(recorder));
    }
    // Only a script reads the sounds ("print sounds", and the driver turns this on); without one
    // they would pile up all session.
    recorder_->setRecording(!options_.script.empty());
}

void Host::startLogFile() {
    logFile_ = std::make_unique<LogFile>(writablePath() + kLogFile);
    bool verbose = options_.verbose;
    LogFile* file = logFile_.get();
    engine::setLogOutput([file, verbose](const std::string& line) {
        file->write(line);
        if (verbose) std::fprintf(stderr, "%s\n", line.c_str());
    });
    if (!file->isOpen()) engine::log("launcher: cannot write the log file %s", file->path().c_str());
}

void Host::startJava() {
    if (options_.noJava) {
        // Asked for: one line says so, rather than one per call that finds no Java side.
        engine::jni::setQuietWithoutVM(true);
        engine::log("launcher: the Java side is off (--no-java): its calls do nothing");
        return;
    }
    // The Java side's classes load libvelumine from the folder this process already loaded it from.
    Dl_info info{};
    std::string libraryDir;
    if (dladdr(reinterpret_cast<void*>(&engine::createApplication), &info) && info.dli_fname)
        libraryDir = fs::path(info.dli_fname).parent_path().string();
    JavaHostOptions java;
    java.classPath = defaultJavaClassPath();
    java.libraryPath = libraryDir;
    java.writableFolder = writablePath();
    // The Java side's notices (where a shared picture went) show in the window, on the frame loop.
    java.onNotice = [this](const std::string& text) {
        engine::Director::getInstance()->runOnMainThread([this, text] { notices_->showToast(text); });
    };
    java_ = JavaHost::start(java);
    if (!java_) engine::log("launcher: running without the Java side");
    // Lines of an earlier run stay out of `print calls`.
    javaCalls_.follow(writablePath() + kJavaJournal);
}

bool Host::start(std::string& error) {
    auto* director = engine::Director::getInstance();
    setUpFolders();
    app_->initGLContextAttrs();
    // As soon as the content can be found: the first screen's pictures decode while the sound,
    // the canvas or window and the settings store are made.
    app_->applicationWillLaunch();
    setUpServices();

    engine::Size size = options_.headless ? engine::Size{kHeadlessWidth, kHeadlessHeight}
                                          : engine::Size{kWindowWidth, kWindowHeight};
    if (options_.windowWidth > 0) size = {float(options_.windowWidth), float(options_.windowHeight)};
    if (!options_.headless)
        size = {std::max(size.width, float(kMinWindowWidth)), std::max(size.height, float(kMinWindowHeight))};
    canvas_ = options_.headless ? engine::Canvas::createHeadless(size) : engine::Canvas::createWindow("Velumine", size);
    if (canvas_ && !options_.headless && !SDL_getenv("SDL_VIDEODRIVER")) {
        // With no display SDL falls back to drivers that show nothing; a window nobody sees
        // would run for ever. (Asking for one by SDL_VIDEODRIVER is taken as meant.)
        std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy") canvas_.reset();
    }
    if (!canvas_) {
        error = options_.headless ? "cannot make the off-screen canvas" : "cannot open a window (no display? try --headless)";
        return false;
    }
    setWindowIcon();
    if (auto* window = static_cast<SDL_Window*>(canvas_->nativeWindow()))
        SDL_SetWindowMinimumSize(window, kMinWindowWidth, kMinWindowHeight);
    startJava();  // before the launch: the first scene already talks to the Java side
    director->setOpenGLView(std::make_unique<engine::View>("Velumine", canvas_->pixelSize()));
    director->setRenderer(&canvas_->renderer());
    // Only frames that change the picture reach the canvas; a still screen is neither cleared,
    // drawn nor presented.
    director->setBeforeDraw([this] { canvas_->beginFrame(*engine::Director::getInstance()->getOpenGLView()); });
    director->setOverlay([this](engine::Renderer& renderer) { drawOverlay(renderer); });
    director->setAfterDraw([this] { canvas_->endFrame(); });
    director->startAnimation();
    if (!app_->applicationDidFinishLaunching()) {
        error = "the application did not launch";
        return false;
    }
    nextFrame_ = steady_clock::now();
    return true;
}

void Host::drawOverlay(engine::Renderer& renderer) {
    auto* director = engine::Director::getInstance();
    // Told while it lasts, so the player can free the disk before closing the game.
    notices_->setStanding(director->getUserDefault().isWriteFailing() ? kCannotSave : "");
    drawBannerStandIn(renderer);
    notices_->draw(renderer, director->getDesignSize());
}

void Host::setWindowIcon() {
    auto* window = static_cast<SDL_Window*>(canvas_->nativeWindow());
    if (!window) return;
    std::string path = (fs::path(engine::FileUtils::getInstance()->getContentRoot()) / kIconFile).string();
    // Decoded as every picture of the game is (no image library of its own to load for it).
    std::vector<uint8_t> bytes, rgba;
    int w = 0, h = 0;
    if (!engine::FileUtils::getInstance()->getDataFromFile(path, bytes) || !engine::decodeImage(bytes, w, h, rgba)) {
        engine::log("launcher: no window icon (%s cannot be read as a picture)", path.c_str());
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) {
        engine::log("launcher: no window icon (%s)", SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

bool Host::isFullscreen() const {
    auto* window = static_cast<SDL_Window*>(canvas_ ? canvas_->nativeWindow() : nullptr);
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Host::toggleFullscreen() {
    auto* window = static_cast<SDL_Window*>(canvas_->nativeWindow());
    if (!window) {
        engine::log("launcher: f11: no window to show fullscreen");
        return;
    }
    // The desktop's own resolution: no mode switch, the canvas is letter-boxed as in a window.
    const bool entering = !isFullscreen();
    if (entering) SDL_GetWindowSize(window, &windowedWidth_, &windowedHeight_);
    if (SDL_SetWindowFullscreen(window, entering ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        engine::log("launcher: fullscreen: %s", SDL_GetError());
    // Without a window manager nothing puts the window back to its size: say it again.
    if (!entering && windowedWidth_ > 0) SDL_SetWindowSize(window, windowedWidth_, windowedHeight_);
    syncFrameSize();
    fullscreenSettling_ = kFullscreenSettleSeconds;
}

void Host::syncFrameSize() {
    auto* director = engine::Director::getInstance();
    director->getOpenGLView()->setFrameSize(canvas_->pixelSize());
    director->requestRedraw();
}

// SDL takes a switch as made when it asks for it; the window system may make it later (a window
// manager resizes the window, and SDL hears of it), or never (there is none: the window keeps its
// size, and the game would draw for the whole screen into it). So the size is read again each
// frame until the window system agrees with SDL; if it has not within a moment, the switch did
// not happen, and the window stays a window of the size it really has.
void Host::settleFullscreen(double dt) {
    auto* window = static_cast<SDL_Window*>(canvas_->nativeWindow());
    const std::optional<PixelSize> real = realWindowSize(window);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (!real || *real == PixelSize{w, h}) {
        fullscreenSettling_ = 0.0;
        syncFrameSize();
        return;
    }
    fullscreenSettling_ -= dt;
    if (fullscreenSettling_ > 0.0) return;
    if (isFullscreen()) {
        engine::log("launcher: fullscreen: the window system did not resize the window (no window manager?); "
                    "staying in a window");
        SDL_SetWindowFullscreen(window, 0);
    }
    SDL_SetWindowSize(window, real->width, real->height);
    syncFrameSize();
}

bool Host::pressKey(const std::string& name) {
    auto* director = engine::Director::getInstance();
    if (name == "escape" || name == "backspace") {
        director->keyPressed(engine::Key::Back);
    } else if (name == "space" || name == "return") {
        director->keyPressed(engine::Key::Go);
    } else if (name == "m") {
        toggleMute();
    } else if (name == "f11") {
        toggleFullscreen();
    } else {
        return false;
    }
    return true;
}

void Host::toggleMute() {
    bool muted = mute_->toggle();
    if (muteGate_) muteGate_->setMuted(muted);
    notices_->showToast(muted ? "声音已关闭（按 M 打开）" : "声音已打开");
}

bool Host::callEntryPoint(const std::string& name) {
    if (java_) return java_->callEntryPointFromJavaThread(name);
    return JavaHost::callEntryPointFromNativeThread(name);
}

std::vector<std::string> Host::takeJavaCalls() {
    if (!java_) return {};
    return javaCalls_.takeNewLines();
}

double Host::clockSeconds() const { return clock_ ? clock_->seconds() : 0.0; }

void Host::setClockSeconds(double seconds) {
    if (clock_) clock_->set(seconds);
}

void Host::advanceClock(double dt) {
    if (clock_) clock_->advance(dt);
}

bool Host::frame(float dt, bool draw) {
    auto* director = engine::Director::getInstance();
    bool quit = false;
    if (canvas_->nativeWindow()) {
        // A script in a window is shown at the frame rate, whatever frame time it asks for.
        nextFrame_ += std::chrono::duration_cast<steady_clock::duration>(
            std::chrono::duration<double>(director->getAnimationInterval()));
        auto now = steady_clock::now();
        if (nextFrame_ > now)
            std::this_thread::sleep_until(nextFrame_);
        else
            nextFrame_ = now;
        SDL_Event event;
        while (SDL_PollEvent(&event)) handleEvent(event, false, quit);
    }
    // A share the Java side reports from a thread of its own lands before the next frame, so a
    // script sees it at the same frame on every run.
    if (java_) java_->waitForShareReports();
    advanceClock(dt);
    notices_->advance(dt);
    if (director->isAnimating()) {
        const bool drawing = draw || canvas_->nativeWindow();
        director->setRenderer(drawing ? &canvas_->renderer() : nullptr);
        director->mainLoop(dt);
        director->setRenderer(&canvas_->renderer());
    }
    return !quit;
}

namespace {

double seconds(steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Waits for an event until `deadline` (for ever when it is the farthest time point); false on
// reaching it without one.
bool waitForEvent(SDL_Event& event, steady_clock::time_point deadline) {
    if (deadline == steady_clock::time_point::max()) return SDL_WaitEvent(&event) == 1;
    for (;;) {
        const double left = seconds(deadline - steady_clock::now());
        if (left <= 0.0) return false;
        // Rounded up: waking a little late costs nothing, a little early another wait.
        const int ms = int(std::min(std::ceil(left * 1e3), 3600e3));
        if (SDL_WaitEventTimeout(&event, ms) == 1) return true;
    }
}

}  // namespace

int Host::runWindowLoop() {
    auto* director = engine::Director::getInstance();
    // Making the window and its renderer may hide and show it; the app has only just launched,
    // so those are not trips to the background.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    // Work handed over by another thread wakes a loop asleep on a still screen.
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    if (wakeEvent != Uint32(-1))
        director->setWakeUp([wakeEvent] {
            SDL_Event wake{};
            wake.type = wakeEvent;
            SDL_PushEvent(&wake);
        });
    auto last = steady_clock::now();
    nextFrame_ = last;
    bool quit = false;
    while (!quit) {
        SDL_Event event;
        if (!director->isAnimating()) {
            // Stopped by the app (in the background): sleep until something happens.
            if (SDL_WaitEventTimeout(&event, 200)) handleEvent(event, true, quit);
            last = nextFrame_ = steady_clock::now();  // no frame time passes while stopped
        }
        while (!quit && SDL_PollEvent(&event)) handleEvent(event, true, quit);
        if (quit || !director->isAnimating()) continue;

        auto now = steady_clock::now();
        double dt = std::min(seconds(now - last), kLongestFrame);
        last = now;
        advanceClock(dt);
        if (fullscreenSettling_ > 0.0) settleFullscreen(dt);
        notices_->advance(static_cast<float>(dt));
        director->mainLoop(static_cast<float>(dt));

        const double interval = director->getAnimationInterval();
        nextFrame_ += std::chrono::duration_cast<steady_clock::duration>(std::chrono::duration<double>(interval));
        // A toast over the game moves too, though the game does not know of it; so does a window
        // that has not settled its fullscreen size yet.
        const double quiet =
            fullscreenSettling_ > 0.0 ? 0.0 : std::min(notices_->quietFor(), director->quietFor());
        if (quiet > interval) {
            // Nothing moves until `quiet` has passed: sleep until then or the next event.
            const auto deadline = std::isinf(quiet) ? steady_clock::time_point::max()
                                                    : last + std::chrono::duration_cast<steady_clock::duration>(
                                                                 std::chrono::duration<double>(quiet));
            const bool woken = waitForEvent(event, deadline);
            now = steady_clock::now();
            // The time asleep but the last frame's worth passes in a frame of its own, which
            // changes nothing on screen; the next frame then runs the usual step, as it would have
            // after frames all along: what the deadline or the event starts (a cross-fade, a
            // pressed button's zoom) begins with one frame's step rather than the whole sleep.
            const double catchUp = std::min(seconds(now - last), quiet) - interval;
            if (catchUp > 0.0) {
                advanceClock(catchUp);
                notices_->advance(static_cast<float>(catchUp));
                director->mainLoop(static_cast<float>(catchUp));
                last += std::chrono::duration_cast<steady_clock::duration>(std::chrono::duration<double>(catchUp));
            }
            if (woken) handleEvent(event, true, quit);
            nextFrame_ = now;
            continue;
        }
        now = steady_clock::now();
        if (nextFrame_ > now)
            std::this_thread::sleep_until(nextFrame_);
        else
            nextFrame_ = now;  // behind: do not try to catch up
    }
    director->setWakeUp(nullptr);
    endRun();
    return 0;
}

void Host::enterBackground() {
    background_ = true;
    app_->applicationDidEnterBackground();
}

void Host::enterForeground() {
    background_ = false;
    app_->applicationWillEnterForeground();
}

void Host::endRun() {
    if (!background_) enterBackground();
}

engine::Vec2 Host::toDesign(float windowX, float windowY) const {
    // Mouse coordinates are in window units, which differ from drawable pixels on HiDPI screens.
    auto* window = static_cast<SDL_Window*>(canvas_->nativeWindow());
    int w = 1, h = 1;
    SDL_GetWindowSize(window, &w, &h);
    engine::Size px = canvas_->pixelSize();
    engine::Vec2 pixel{windowX * px.width / float(std::max(1, w)), windowY * px.height / float(std::max(1, h))};
    return engine::Director::getInstance()->getOpenGLView()->windowToDesign(pixel);
}

void Host::handleEvent(const SDL_Event& event, bool interactive, bool& quit) {
    auto* director = engine::Director::getInstance();
    switch (event.type) {
    case SDL_QUIT:
        quit = true;
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            director->getOpenGLView()->setFrameSize(canvas_->pixelSize());
            director->requestRedraw();
            return;
        case SDL_WINDOWEVENT_EXPOSED:
            director->requestRedraw();  // the window system lost what was shown
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            if (interactive && !background_) enterBackground();
            return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (interactive && background_) enterForeground();
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A press whose release the window will never see.
            if (interactive && mouseDown_) {
                mouseDown_ = false;
                director->touchCancelled(0, lastMouse_);
            }
            return;
        default:
            return;
        }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        director->requestRedraw();
        return;
    case SDL_APP_LOWMEMORY:
        engine::releaseUnusedContent();
        return;
    case SDL_APP_WILLENTERBACKGROUND:
        if (interactive && !background_) enterBackground();
        return;
    case SDL_APP_DIDENTERFOREGROUND:
        if (interactive && background_) enterForeground();
        return;
    default:
        break;
    }
    if (!interactive) return;  // a script is playing: the player's input would spoil the replay

    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.repeat) return;  // a held key presses once
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE: pressKey("escape"); return;
        case SDLK_AC_BACK:
        case SDLK_BACKSPACE: pressKey("backspace"); return;
        case SDLK_SPACE: pressKey("space"); return;
        case SDLK_KP_ENTER:
        case SDLK_RETURN: pressKey("return"); return;
        case SDLK_m: pressKey("m"); return;
        case SDLK_F11: pressKey("f11"); return;
        default: return;
        }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
        mouseDown_ = true;
        lastMouse_ = toDesign(float(event.button.x), float(event.button.y));
        director->touchBegan(0, lastMouse_);
        return;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
        lastMouse_ = toDesign(float(event.motion.x), float(event.motion.y));
        director->touchMoved(0, lastMouse_);
        return;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_) return;
        mouseDown_ = false;
        director->touchEnded(0, toDesign(float(event.button.x), float(event.button.y)));
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        engine::Size px = canvas_->pixelSize();
        engine::Vec2 p = director->getOpenGLView()->windowToDesign(
            {event.tfinger.x * px.width, event.tfinger.y * px.height});
        long long finger = static_cast<long long>(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN) {
            int id = 1;
            while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == id; })) ++id;
            fingers_[finger] = id;
            director->touchBegan(id, p);
            return;
        }
        auto it = fingers_.find(finger);
        if (it == fingers_.end()) return;
        if (event.type == SDL_FINGERMOTION) {
            director->touchMoved(it->second, p);
        } else {
            director->touchEnded(it->second, p);
            fingers_.erase(it);
        }
        return;
    }
    default:
        return;
    }
}

}  // namespace desktop
