#include "Host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "ScratchDisk.h"
#include "WindowSystem.h"

// The window host on SDL's dummy video driver: events pushed while the loop runs stand for the
// player's and the window system's.

namespace {

using engine::Director;
using engine::Vec2;

struct Recorded {
    std::vector<std::string> lifecycle;
    std::vector<std::pair<std::string, Vec2>> touches;
    std::vector<std::string> keys;
};

class FakeApp : public engine::Application {
public:
    explicit FakeApp(Recorded& r) : r_(r) {}
    bool applicationDidFinishLaunching() override {
        auto* d = Director::getInstance();
        d->getOpenGLView()->setDesignResolutionSize(640.f, 1136.f, engine::ResolutionPolicy::ShowAll);
        d->runWithScene(engine::Scene::create());
        auto* l = engine::TouchListener::create();
        l->onTouchBegan = [this](engine::Touch* t) {
            r_.touches.push_back({"began", t->getLocation()});
            return true;
        };
        l->onTouchMoved = [this](engine::Touch* t) { r_.touches.push_back({"moved", t->getLocation()}); };
        l->onTouchEnded = [this](engine::Touch* t) { r_.touches.push_back({"ended", t->getLocation()}); };
        l->onTouchCancelled = [this](engine::Touch* t) { r_.touches.push_back({"cancelled", t->getLocation()}); };
        d->getEventDispatcher().addTouchListenerWithFixedPriority(l, -1);
        auto* k = engine::KeyListener::create();
        k->onKeyPressed = [this](engine::Key key) {
            r_.keys.push_back(key == engine::Key::Back ? "back" : "go");
            return true;
        };
        d->getEventDispatcher().addKeyListener(k, d->getRunningScene());
        engine::log("fake app launched");
        return true;
    }
    void applicationDidEnterBackground() override {
        r_.lifecycle.push_back("background");
        Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        r_.lifecycle.push_back("foreground");
        Director::getInstance()->startAnimation();
    }

private:
    Recorded& r_;
};

struct WindowHostTest : ::testing::Test {
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char tmpl[] = "/tmp/velumine-host-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        data = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(data); }

    // Runs the interactive loop; `events` are pushed at its first frame, then a quit. `after`
    // looks at the host once the loop has ended.
    void play(int width, int height, const std::vector<SDL_Event>& events,
              const std::function<void(desktop::Host&)>& after = {}) {
        desktop::Options o;
        o.noJava = true;
        o.dataDir = data;
        o.windowWidth = width;
        o.windowHeight = height;
        desktop::Host host(o, std::make_unique<FakeApp>(rec));
        std::string error;
        ASSERT_TRUE(host.start(error)) << error;
        Director::getInstance()->runOnMainThread([&] {
            for (SDL_Event e : events) SDL_PushEvent(&e);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
        EXPECT_EQ(host.runWindowLoop(), 0);
        if (after) after(host);
    }

    std::string data;
    Recorded rec;
};

SDL_Event windowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
    }
    return e;
}

TEST_F(WindowHostTest, MinimisingAndRestoringTheWindowIsTheAppLeavingAndComingBack) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<Uint8> events;
        Calls want;
    } cases[] = {
        // Closing the window (the last event of each case) passes through the background step,
        // unless the app is already there.
        {"closed", {}, {"background"}},
        {"minimised, closed", {SDL_WINDOWEVENT_MINIMIZED}, {"background"}},
        {"minimised twice", {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED}, {"background"}},
        {"minimised, restored", {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
         {"background", "foreground", "background"}},
        {"hidden, shown", {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}, {"background", "foreground", "background"}},
        {"restored without leaving", {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_SHOWN}, {"background"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rec = {};
        std::vector<SDL_Event> events;
        for (Uint8 w : c.events) events.push_back(windowEvent(w));
        play(450, 800, events);
        EXPECT_EQ(rec.lifecycle, c.want);
    }
}

// Window pixels (origin top left) become design points (origin bottom left) through the bars.
TEST_F(WindowHostTest, MouseInputIsMappedIntoDesignPoints) {
    struct Case {
        int width, height;
        int x, y;
        Vec2 want;
    } cases[] = {
        {640, 1136, 320, 568, {320.f, 568.f}},
        {450, 800, 225, 400, {320.f, 568.f}},
        {360, 640, 0, 640, {0.f, 0.f}},
        {900, 800, 450, 0, {320.f, 1136.f}},  // pillarbox: the canvas is 450.7 wide in the middle
        {900, 800, 450, 800, {320.f, 0.f}},
        {900, 800, 100, 400, {-177.0f, 568.f}},  // in the left bar: outside the canvas
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        rec = {};
        play(c.width, c.height, {mouse(SDL_MOUSEBUTTONDOWN, c.x, c.y), mouse(SDL_MOUSEBUTTONUP, c.x, c.y)});
        ASSERT_EQ(rec.touches.size(), 2u);
        EXPECT_EQ(rec.touches[0].first, "began");
        EXPECT_EQ(rec.touches[1].first, "ended");
        EXPECT_NEAR(rec.touches[0].second.x, c.want.x, 1.0f);
        EXPECT_NEAR(rec.touches[0].second.y, c.want.y, 1.0f);
    }
}

TEST_F(WindowHostTest, MovesCountOnlyWhileTheButtonIsHeldAndTouchMiceAreIgnored) {
    play(640, 1136,
         {mouse(SDL_MOUSEMOTION, 10, 10), mouse(SDL_MOUSEBUTTONDOWN, 100, 1036, SDL_TOUCH_MOUSEID),
          mouse(SDL_MOUSEBUTTONDOWN, 100, 1036), mouse(SDL_MOUSEMOTION, 200, 936), mouse(SDL_MOUSEBUTTONUP, 200, 936),
          mouse(SDL_MOUSEMOTION, 300, 300)});
    ASSERT_EQ(rec.touches.size(), 3u);
    EXPECT_EQ(rec.touches[0].first, "began");
    EXPECT_EQ(rec.touches[0].second, Vec2(100.f, 100.f));
    EXPECT_EQ(rec.touches[1].first, "moved");
    EXPECT_EQ(rec.touches[1].second, Vec2(200.f, 200.f));
    EXPECT_EQ(rec.touches[2].first, "ended");
}

TEST_F(WindowHostTest, FingersArePlacedByTheirFractionOfTheWindow) {
    SDL_Event down{}, up{};
    down.type = SDL_FINGERDOWN;
    down.tfinger.fingerId = 77;
    down.tfinger.x = 0.25f;
    down.tfinger.y = 0.75f;
    up = down;
    up.type = SDL_FINGERUP;
    play(640, 1136, {down, up});
    ASSERT_EQ(rec.touches.size(), 2u);
    EXPECT_EQ(rec.touches[0].second, Vec2(160.f, 284.f));
    EXPECT_EQ(rec.touches[1].first, "ended");
}

SDL_Event keyDown(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST_F(WindowHostTest, KeysAreThePhonesBackAndTheGoOnKeyAndF11GoesFullscreen) {
    play(450, 800,
         {keyDown(SDLK_ESCAPE), keyDown(SDLK_ESCAPE, true), keyDown(SDLK_BACKSPACE), keyDown(SDLK_SPACE),
          keyDown(SDLK_RETURN), keyDown(SDLK_KP_ENTER), keyDown(SDLK_a), keyDown(SDLK_F11)},
         [](desktop::Host& host) { EXPECT_TRUE(host.isFullscreen()); });
    // A held key presses once; keys the game does not use do nothing.
    EXPECT_EQ(rec.keys, (std::vector<std::string>{"back", "back", "go", "go", "go"}));
    rec = {};
    play(450, 800, {keyDown(SDLK_F11), keyDown(SDLK_F11)}, [](desktop::Host& host) { EXPECT_FALSE(host.isFullscreen()); });
    EXPECT_TRUE(rec.keys.empty());
}

// Smaller windows make the game's smallest texts too small to read: the window never gets smaller
// than 360 x 640, asked for at start or dragged there.
TEST_F(WindowHostTest, TheWindowKeepsAReadableMinimumSize) {
    play(320, 480, {}, [](desktop::Host& host) {
        auto* window = static_cast<SDL_Window*>(host.canvas().nativeWindow());
        ASSERT_NE(window, nullptr);
        int w = 0, h = 0;
        SDL_GetWindowMinimumSize(window, &w, &h);
        EXPECT_EQ(w, 360);
        EXPECT_EQ(h, 640);
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_GE(w, 360);
        EXPECT_GE(h, 640);
        SDL_SetWindowSize(window, 200, 300);
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_GE(w, 360);
        EXPECT_GE(h, 640);
    });
}

// M switches sound off and on, shows so, and the next run starts as the last one left it.
TEST_F(WindowHostTest, MMutesAndTheNextRunRemembers) {
    play(450, 800, {keyDown(SDLK_m)}, [](desktop::Host& host) {
        EXPECT_TRUE(host.isMuted());
        EXPECT_EQ(host.notices().toastText(), "声音已关闭（按 M 打开）");
    });
    EXPECT_TRUE(rec.keys.empty());  // the game's own keys are not touched
    play(450, 800, {}, [](desktop::Host& host) { EXPECT_TRUE(host.isMuted()); });
    play(450, 800, {keyDown(SDLK_m)}, [](desktop::Host& host) {
        EXPECT_FALSE(host.isMuted());
        EXPECT_EQ(host.notices().toastText(), "声音已打开");
    });
    play(450, 800, {}, [](desktop::Host& host) { EXPECT_FALSE(host.isMuted()); });
}

// A window run with no script records no sounds (nothing would read them, and they would pile up
// for the whole session).
TEST_F(WindowHostTest, AWindowWithoutAScriptRecordsNoSounds) {
    play(450, 800, {}, [](desktop::Host& host) {
        for (int i = 0; i < 100; ++i) Director::getInstance()->getAudio().playEffect("on.mp3", false, 1.f, 0.f, 1.f);
        EXPECT_TRUE(host.recordedAudio().lines().empty());
    });
}

// A data folder that cannot be written: the window says so while it lasts, and no longer once a
// write works again.
TEST_F(WindowHostTest, ProgressThatCannotBeSavedIsShownUntilItCanBe) {
    {
        harness::ReadOnlyFolder readOnly(data);
        if (!readOnly.ok()) GTEST_SKIP() << "no read-only folder to be had: " << readOnly.why();
        play(450, 800, {}, [](desktop::Host& host) {
            EXPECT_TRUE(Director::getInstance()->getUserDefault().isWriteFailing());
            EXPECT_EQ(host.notices().standingText(), "进度暂时无法保存：数据文件夹写不进去");
        });
    }
    play(450, 800, {}, [](desktop::Host& host) { EXPECT_EQ(host.notices().standingText(), ""); });
}

TEST_F(WindowHostTest, AWindowLogsToTheDataFolderAndTheTerminalOnlyWhenVerbose) {
    auto run = [&](bool verbose) {
        desktop::Options o;
        o.noJava = true;
        o.dataDir = data;
        o.verbose = verbose;
        testing::internal::CaptureStderr();
        {
            desktop::Host host(o, std::make_unique<FakeApp>(rec));
            std::string error;
            EXPECT_TRUE(host.start(error)) << error;
        }
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(run(false), "");
    std::string terminal = run(true);
    EXPECT_NE(terminal.find("fake app launched\n"), std::string::npos) << terminal;
    std::ifstream file(data + "/velumine.log");
    std::string line;
    int launches = 0;
    while (std::getline(file, line)) launches += line.find(" fake app launched") != std::string::npos;
    EXPECT_EQ(launches, 2);
    // Once the host is gone the log is the terminal's again.
    testing::internal::CaptureStderr();
    engine::log("after the host");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "after the host\n");
}

TEST_F(WindowHostTest, LosingFocusWhilePressedCancelsTheTouch) {
    play(640, 1136, {mouse(SDL_MOUSEBUTTONDOWN, 100, 1036), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
                     mouse(SDL_MOUSEBUTTONUP, 100, 1036)});
    ASSERT_EQ(rec.touches.size(), 2u);
    EXPECT_EQ(rec.touches[1].first, "cancelled");
}

}  // namespace

namespace {

// F11 on a real X server with no window manager (as under xvfb-run): SDL takes the switch as made,
// though the window keeps its size. However many times it is pressed, the game draws for the size
// the window really has once the switch has settled.
TEST(X11WindowHostTest, F11WithoutAWindowManagerKeepsThePictureTheWindowsSize) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char tmpl[] = "/tmp/velumine-host-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string data = tmpl;
    // SDL's video stays up across the three windows. Taken down and up again for each, the X
    // connection of the third has now and then been refused on CI's shared virtual display
    // ("x11 not available" in the data folder's log), after two windows that worked.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (int presses : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(presses) + " presses of F11");
        desktop::Options o;
        o.noJava = true;
        o.dataDir = data;
        o.windowWidth = 450;
        o.windowHeight = 800;
        Recorded rec;
        desktop::Host host(o, std::make_unique<FakeApp>(rec));
        std::string error;
        ASSERT_TRUE(host.start(error)) << error;
        // The presses 0.7 s apart, each given time to settle; the quit after the last.
        struct Plan {
            int presses;
            int done = 0;
        } plan{presses};
        SDL_TimerID timer = SDL_AddTimer(
            700,
            [](Uint32 interval, void* p) -> Uint32 {
                auto* plan = static_cast<Plan*>(p);
                SDL_Event e = plan->done < plan->presses ? keyDown(SDLK_F11) : SDL_Event{};
                if (plan->done >= plan->presses) e.type = SDL_QUIT;
                ++plan->done;
                SDL_PushEvent(&e);
                return plan->done > plan->presses ? 0 : interval;
            },
            &plan);
        ASSERT_NE(timer, 0) << SDL_GetError();
        EXPECT_EQ(host.runWindowLoop(), 0);
        const std::optional<desktop::PixelSize> real = desktop::realWindowSize(static_cast<SDL_Window*>(host.canvas().nativeWindow()));
        ASSERT_TRUE(real.has_value());
        const engine::Size frame = Director::getInstance()->getOpenGLView()->getFrameSize();
        EXPECT_EQ(frame.width, float(real->width));
        EXPECT_EQ(frame.height, float(real->height));
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::filesystem::remove_all(data);
}

}  // namespace
