#include "AppDelegate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "GameEvents.h"
#include "GameHarness.h"
#include "GetScene.h"
#include "Ossan.h"
#include "SettingsKeys.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Probes.h"
#include "engine/core/View.h"

namespace {

// The game's own application object, driven as the launcher and the phone drive it.
class AppDelegateTest : public harness::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        director().setOpenGLView(nullptr);  // the launch makes its own when there is none
    }
    void TearDown() override {
        director().setOpenGLView(nullptr);
        GameTest::TearDown();
    }
    AppDelegate app;
};

TEST_F(AppDelegateTest, LaunchSetsTheSurfaceCanvasFrameRateAndFoldersAndStartsWithTheLogo) {
    engine::Application::setSurfaceAttributes({1, 2, 3, 4, 5, 6});
    app.initGLContextAttrs();
    engine::SurfaceAttributes a = engine::Application::getSurfaceAttributes();
    EXPECT_EQ((std::vector<int>{a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));

    director().setDisplayStats(true);
    director().setAnimationInterval(0.5);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    engine::View* view = director().getOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getTitle(), "My Game");
    EXPECT_EQ(view->getDesignResolutionSize(), engine::Size(640.f, 1136.f));
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::ShowAll);
    EXPECT_FALSE(director().isDisplayStats());
    EXPECT_EQ(director().getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(),
              (std::vector<std::string>{"res", "res/scene", "res/layer", "res/font", "res/json", "res/sound"}));
    frames(1);
    EXPECT_EQ(sceneName(), "LogoScene");
    for (const char* probe : {"money", "exp", "hearts"}) EXPECT_TRUE(engine::Probes::read(probe)) << probe;
}

TEST_F(AppDelegateTest, AViewAlreadyThereIsKept) {
    director().setOpenGLView(std::make_unique<engine::View>("surface", engine::Size{720.f, 1280.f}));
    engine::View* before = director().getOpenGLView();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(director().getOpenGLView(), before);
    EXPECT_EQ(before->getDesignResolutionSize(), engine::Size(640.f, 1136.f));
}

// A name in two folders comes from the earlier one; names that carry their folder are found at
// the content root after the six.
TEST_F(AppDelegateTest, SearchFoldersAreTriedInTheirOrderThenTheRoot) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(dataDir()) / "content";
    struct File { const char* folder; const char* name; } files[] = {
        {"res/scene", "twice.txt"}, {"res", "twice.txt"},         {"res/sound", "late.txt"},
        {"res/json", "late.txt"},   {"res/layer", "layer.txt"},   {"res", "ok.mp3"},
    };
    for (const File& f : files) {
        fs::create_directories(root / f.folder);
        std::ofstream(root / f.folder / f.name) << f.folder;
    }
    engine::FileUtils* fu = engine::FileUtils::getInstance();
    fu->setContentRoot(root.string());
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    struct Case { const char* name; const char* from; } cases[] = {
        {"twice.txt", "res"}, {"late.txt", "res/json"}, {"layer.txt", "res/layer"}, {"res/ok.mp3", "res"},
    };
    for (const Case& c : cases) EXPECT_EQ(fu->getStringFromFile(c.name), c.from) << c.name;
}

// Going away stops the frame loop, pauses the music and saves the progress the store holds;
// coming back restarts both before the screens hear of it.
TEST_F(AppDelegateTest, BackgroundSavesProgressAndForegroundRestartsBeforeTheEvent) {
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    frames(1);
    store().loadUserDefault();
    store().money = 12.0;
    store().nowExp = 30;
    takeSounds();

    app.applicationDidEnterBackground();
    EXPECT_FALSE(director().isAnimating());
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"music pause"});
    EXPECT_EQ(onDisk(keys::kMoney), 12.0);
    EXPECT_EQ(onDisk(keys::kNowExp), 30);

    struct Heard { bool animating; std::vector<std::string> sounds; };
    std::vector<Heard> heard;
    auto listener = director().getEventDispatcher().addCustomEventListener(
        events::kWillEnterForeground, [&](engine::EventCustom*) { heard.push_back({director().isAnimating(), takeSounds()}); });
    app.applicationWillEnterForeground();
    app.applicationWillEnterForeground();  // a second one in a row does it all again
    director().getEventDispatcher().removeCustomEventListener(listener);
    ASSERT_EQ(heard.size(), 2u);
    for (const Heard& h : heard) {
        EXPECT_TRUE(h.animating);
        EXPECT_EQ(h.sounds, std::vector<std::string>{"music resume"});
    }
}

// The story reader makes the store without loading it (a first start, the logo's route to the
// prologue): its zeroes must not overwrite what the player has saved.
TEST_F(AppDelegateTest, BackgroundLeavesSavedProgressAloneWhenTheStoreNeverLoaded) {
    saveKey(keys::kMoney, 42.0);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_EQ(store().money, 0.0);  // made now, not loaded
    app.applicationDidEnterBackground();
    EXPECT_EQ(onDisk(keys::kMoney), 42.0);
}

// Hearts collected on the collection screen reach the disk when the app goes away, with the
// spawn stamp the store already held, so the credit for the time away does not change.
TEST_F(AppDelegateTest, HeartsCollectedSurviveTheAppBeingEndedInTheBackground) {
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    saveKey(keys::kTutorialStep2, true);
    saveKey(keys::kOssanCreate, now() - 10);  // two hearts waiting
    director().replaceScene(GetScene::createScene(), 0.f);
    frames(1);
    ASSERT_EQ(store().ossanCount, 2);
    for (int slot = 0; slot < 2; ++slot) {
        Ossan* h = store().getOssan(slot);
        h->setPosition(150.f + 300.f * slot, 400.f);
        touchDown(h->getPosition().x, 410.f);
        touchUp(h->getPosition().x, 410.f);
    }
    wait(1.5f);
    ASSERT_EQ(store().money, 2.0);
    const int32_t stamp = store().createTime;
    app.applicationDidEnterBackground();
    EXPECT_EQ(onDisk(keys::kMoney), 2.0);
    EXPECT_EQ(onDisk(keys::kOssanCreate), stamp);
}

TEST_F(AppDelegateTest, MoneyProbeIsClampedAsTheScreensShowIt) {
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    store().money = 1e20;
    EXPECT_EQ(engine::Probes::read("money"), std::numeric_limits<int32_t>::max());
    store().money = 7.9;
    EXPECT_EQ(engine::Probes::read("money"), 7);
}

}  // namespace
