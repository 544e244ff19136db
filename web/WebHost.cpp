#include "WebHost.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "BannerStandIn.h"
#include "EntryPoints.h"
#include "Options.h"
#include "PageLog.h"
#include "TeeAudio.h"
#include "bridge/web/CallJournal.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/ui/ContentCache.h"

namespace web {

namespace {
constexpr const char* kContentRoot = "/";     // the page writes res/ at the file system's root
constexpr const char* kDataRoot = "/data/";   // one folder per store name
constexpr float kScriptWidth = 640.f, kScriptHeight = 1136.f;  // a headless run's canvas
// A longer pause (a tab in the background, a debugger) is not played as one huge step.
constexpr double kLongestFrame = 0.25;
// How long one animation frame may spend on a script before the page gets its turn again.
constexpr double kScriptSliceMs = 40.0;
constexpr int64_t kScriptStepFrames = 30;

// The page's count of frames drawn and the moment of the first, for the start-up and still-screen
// measurements (tools/web/measure.py).
EM_JS(void, velumine_frame_drawn, (), {
    const v = window.velumine;
    if (!v) return;
    v.framesDrawn = (v.framesDrawn || 0) + 1;
    if (!v.firstFrameMs) v.firstFrameMs = performance.now();
});

void makeFolders(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

bool validStoreName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}
}  // namespace

bool parseWebOptions(const std::vector<std::string>& args, WebOptions& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--script" || a == "--data") && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (a == "--script") {
                out.script = value;
            } else if (validStoreName(value)) {
                out.data = value;
            } else {
                error = "data: a store name is 1 to 64 letters, digits, '-' or '_', not '" + value + "'";
                return false;
            }
        } else {
            error = "unknown argument '" + a + "'";
            return false;
        }
    }
    return true;
}

WebHost::WebHost(WebOptions options, std::unique_ptr<engine::Application> app)
    : options_(std::move(options)), app_(std::move(app)) {}

WebHost::~WebHost() {
    driver_.reset();
    auto* director = engine::Director::getInstance();
    director->setBeforeDraw(nullptr);
    director->setAfterDraw(nullptr);
    director->setOverlay(nullptr);
    director->reset();
    director->setRenderer(nullptr);
    director->setOpenGLView(nullptr);
    app_.reset();
    engine::releaseAllContent();
    canvas_.reset();
}

void WebHost::setUpServices() {
    auto* director = engine::Director::getInstance();
    auto* files = engine::FileUtils::getInstance();
    files->setContentRoot(kContentRoot);
    std::string data = kDataRoot + options_.data;
    makeFolders(data);
    files->setWritablePath(data);

    // A script plays by a headless run's rules, so its transcript is the desktop's.
    if (scripted()) {
        auto clock = std::make_unique<engine::VirtualClock>(desktop::kDefaultClockStart);
        clock_ = clock.get();
        director->setClock(std::move(clock));
        director->setRandom(std::make_unique<engine::SeededRandom>(desktop::kDefaultSeed));
    } else {
        director->setClock(std::make_unique<engine::SystemClock>());
        director->setRandom(std::make_unique<engine::SystemRandom>());
    }
    // A page played by hand sounds through Web Audio (from the first touch on) and writes its
    // sounds down too; a script plays by a headless run's rules, silent. A browser without Web
    // Audio plays on without sound, which the console says.
    std::unique_ptr<engine::Audio> player = scripted() ? nullptr : engine::createWebAudio();
    if (player) {
        ownedRecorder_ = std::make_unique<engine::RecordingAudio>();
        recorder_ = ownedRecorder_.get();
        director->setAudio(std::make_unique<desktop::TeeAudio>(std::move(player), *recorder_));
    } else {
        auto recorder = std::make_unique<engine::RecordingAudio>();
        recorder_ = recorder.get();
        director->setAudio(std::move(recorder));
    }
}

bool WebHost::start(std::string& error) {
    auto* director = engine::Director::getInstance();
    if (!options_.script.empty()) {
        // From before the launch, so `print log` also shows what the launch logged.
        log_.emplace(false);
        driver_ = std::make_unique<desktop::ScriptDriver>(*this, *log_, scriptOut_, scriptErr_);
    }
    setUpServices();
    app_->initGLContextAttrs();
    app_->applicationWillLaunch();

    // The page sized the drawing buffer for its element; a script draws at the headless size.
    canvas_ = engine::Canvas::createWindow("Velumine", {kScriptWidth, kScriptHeight});
    if (!canvas_) {
        // The page's own words for a browser without WebGL (web/page.js).
        error = "此浏览器无法运行这个游戏（不支持 WebGL）。This browser cannot run the game: WebGL is not available.";
        return false;
    }
    if (scripted()) canvas_->resize({kScriptWidth, kScriptHeight});
    director->setOpenGLView(std::make_unique<engine::View>("Velumine", canvas_->pixelSize()));
    director->setRenderer(&canvas_->renderer());
    // Only frames that change the picture reach the canvas; a still screen is neither cleared,
    // drawn nor presented.
    director->setBeforeDraw([this] { canvas_->beginFrame(*engine::Director::getInstance()->getOpenGLView()); });
    director->setOverlay([](engine::Renderer& renderer) { desktop::drawBannerStandIn(renderer); });
    director->setAfterDraw([this] {
        canvas_->endFrame();
        velumine_frame_drawn();
    });
    director->startAnimation();
    if (!app_->applicationDidFinishLaunching()) {
        error = "the application did not launch";
        return false;
    }
    if (scripted()) return startScript(error);
    return true;
}

bool WebHost::startScript(std::string& error) {
    std::ifstream file(options_.script, std::ios::binary);
    if (!file) {
        error = "script '" + options_.script + "' cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return runScript(text.str(), error);
}

bool WebHost::runScript(const std::string& text, std::string& error) {
    if (!driver_) {
        error = "scripts run only in a page opened with ?script=";
        return false;
    }
    if (scriptRunning_ || finished_) {
        error = finished_ ? "the run has ended (quit)" : "a script is still running";
        return false;
    }
    scriptText_ = std::make_unique<std::istringstream>(text);
    driver_->begin(*scriptText_);
    scriptRunning_ = true;
    return true;
}

bool WebHost::animationFrame(double nowMs) {
    if (finished_) return false;
    if (scriptRunning_) {
        scriptSlice();
        lastMs_ = -1.0;  // the live frames after it count from their own start
    } else {
        liveFrame(nowMs);
    }
    return !finished_;
}

void WebHost::liveFrame(double nowMs) {
    auto* director = engine::Director::getInstance();
    if (background_ || !director->isAnimating()) {
        lastMs_ = -1.0;  // no frame time passes while stopped
        return;
    }
    double dt = lastMs_ < 0 ? director->getAnimationInterval() : std::min((nowMs - lastMs_) / 1000.0, kLongestFrame);
    lastMs_ = nowMs;
    if (clock_) clock_->advance(dt);  // after a script, its clock goes on with the frames
    director->mainLoop(static_cast<float>(dt));
}

void WebHost::scriptSlice() {
    double start = emscripten_get_now();
    bool more = true;
    while (more && emscripten_get_now() - start < kScriptSliceMs) more = driver_->step(kScriptStepFrames);
    if (more) return;
    scriptRunning_ = false;
    if (driver_->status() != 0 || driver_->quitRequested()) {
        finished_ = true;  // the error line or `quit` ends the run, as it ends the launcher
        if (driver_->status() == 0) appendPageLog("script: done", false);
        return;
    }
    appendPageLog("script: done", false);
    // The run ended through the background step, as the launcher's does; the page is still
    // open, so the game comes back and goes on live.
    if (background_) enterForeground();
}

bool WebHost::frame(float dt, bool draw) {
    auto* director = engine::Director::getInstance();
    if (clock_) clock_->advance(dt);
    if (director->isAnimating()) {
        director->setRenderer(draw ? &canvas_->renderer() : nullptr);
        director->mainLoop(dt);
        director->setRenderer(&canvas_->renderer());
    }
    return true;
}

void WebHost::pointer(Phase phase, int pointer, bool mouse, float x, float y) {
    if (scriptRunning_ || finished_ || background_) return;  // a script is playing: the player's input would spoil it
    auto* director = engine::Director::getInstance();
    engine::Vec2 p = director->getOpenGLView()->windowToDesign({x, y});
    int id = 0;
    if (mouse) {
        id = 0;
    } else if (phase == Phase::Down) {
        id = 1;
        while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == id; })) ++id;
        fingers_[pointer] = id;
    } else {
        auto it = fingers_.find(pointer);
        if (it == fingers_.end()) return;
        id = it->second;
        if (phase == Phase::Up || phase == Phase::Cancel) fingers_.erase(it);
    }
    if (phase == Phase::Down) {
        pressed_[id] = p;
    } else {
        auto held = pressed_.find(id);
        if (held == pressed_.end()) return;  // a press the game never saw, or one cancelled when the page hid
        if (phase == Phase::Move) held->second = p;
        else pressed_.erase(held);
    }
    switch (phase) {
    case Phase::Down: director->touchBegan(id, p); break;
    case Phase::Move: director->touchMoved(id, p); break;
    case Phase::Up: director->touchEnded(id, p); break;
    case Phase::Cancel: director->touchCancelled(id, p); break;
    }
}

void WebHost::cancelPresses() {
    auto* director = engine::Director::getInstance();
    for (const auto& [id, at] : pressed_) director->touchCancelled(id, at);
    pressed_.clear();
    fingers_.clear();
}

void WebHost::lifecycle(Lifecycle change) {
    if (finished_) return;
    if (scriptRunning_) {
        // The script says when the app leaves and returns; but a page going away ends the run
        // as a closed window ends the launcher's, through the background step.
        if (change == Lifecycle::PageHide && !background_) enterBackground();
        return;
    }
    switch (change) {
    case Lifecycle::Hidden:
    case Lifecycle::PageHide:
        if (!background_) enterBackground();
        break;
    case Lifecycle::Shown:
        if (background_) enterForeground();
        break;
    }
}

void WebHost::resized(engine::Size pixels) {
    if (!canvas_ || driver_) return;  // a script keeps the headless size
    canvas_->resize(pixels);
    auto* director = engine::Director::getInstance();
    director->getOpenGLView()->setFrameSize(canvas_->pixelSize());
    director->requestRedraw();
}

void WebHost::enterBackground() {
    // A finger or the button held as the page hides lifts where the game cannot see it (the
    // page's pointer events are not passed on meanwhile): the press ends here, as a cancel.
    cancelPresses();
    background_ = true;
    app_->applicationDidEnterBackground();
}

void WebHost::enterForeground() {
    background_ = false;
    lastMs_ = -1.0;
    app_->applicationWillEnterForeground();
}

void WebHost::endRun() {
    if (!background_) enterBackground();
}

bool WebHost::pressKey(const std::string& name) {
    auto* director = engine::Director::getInstance();
    if (name == "escape" || name == "backspace") {
        director->keyPressed(engine::Key::Back);
    } else if (name == "space" || name == "return") {
        director->keyPressed(engine::Key::Go);
    } else {
        return false;
    }
    return true;
}

bool WebHost::callEntryPoint(const std::string& name) { return web::callEntryPoint(name); }

std::vector<std::string> WebHost::takeJavaCalls() { return bridge::CallJournal::take(); }

bool WebHost::screenshot(const std::string& file) { return canvas_->saveScreenshot(file); }

double WebHost::clockSeconds() const { return clock_ ? clock_->seconds() : 0.0; }

void WebHost::setClockSeconds(double seconds) {
    if (clock_) clock_->set(seconds);
}

}  // namespace web
