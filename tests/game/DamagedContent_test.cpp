// Screens with a damaged or missing content file stay playable: a missing picture does not take a
// button's or a heart's tap box with it, and a screen whose layout is broken can still be left.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "GameScene.h"
#include "GetScene.h"
#include "Ossan.h"
#include "SettingsKeys.h"
#include "StoryScene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

// A layout that reads well and holds none of its screen's widgets: what a missing or damaged
// shipped layout can no longer give, since those give way to their built-in copies.
const std::string kBareLayout = R"({"version": 1, "root": {"type": "Node", "name": "bare"}})";

class DamagedContentTest : public harness::GameTest {
protected:
    // Runs frames of `dt` until `done` holds or `seconds` of frame time have passed.
    bool runUntil(const std::function<bool()>& done, float seconds, float dt = 1.f / 60.f) {
        for (float t = 0.f; t < seconds; t += dt) {
            if (done()) return true;
            frames(1, dt);
        }
        return done();
    }
    // Where no heart can be.
    void tapScreen() {
        touchDown(320.f, 150.f);
        touchUp(320.f, 150.f);
    }
    // The collection screen, opened with the last spawn `ago` seconds back and no tutorial.
    void openCollection(int ago) {
        saveKey(keys::kTutorialStep2, true);
        saveKey(keys::kOssanCreate, static_cast<int32_t>(now() - ago));
        show(GetScene::createScene());
    }
};

// Each key picture missing in turn: the button (or the heart) it draws still takes the tap
// that moves the game on.
class MissingPicture;
struct PictureCase {
    const char* picture;  // under res/
    std::function<void(MissingPicture&)> play;  // opens a screen and taps the widget; checks the result
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.picture; }

class MissingPicture : public DamagedContentTest, public testing::WithParamInterface<PictureCase> {
public:
    using DamagedContentTest::find;
    using DamagedContentTest::frames;
    using DamagedContentTest::openCollection;
    using DamagedContentTest::runUntil;
    using DamagedContentTest::sceneName;
    using DamagedContentTest::saveKey;
    using DamagedContentTest::show;
    using DamagedContentTest::store;
    using DamagedContentTest::tap;
    using DamagedContentTest::touchDown;
    using DamagedContentTest::touchUp;
    using DamagedContentTest::wait;
};

TEST_P(MissingPicture, StillTakesTheTapThatMovesTheGameOn) {
    const PictureCase& c = GetParam();
    useChangedContent({{c.picture, std::nullopt}});
    c.play(*this);
}

engine::Button* button(MissingPicture& t, const char* path) {
    auto* b = dynamic_cast<engine::Button*>(t.find(path));
    EXPECT_NE(b, nullptr) << path;
    if (b) {
        EXPECT_EQ(b->getNormalTexture(), nullptr) << path;
        EXPECT_GT(b->getContentSize().width, 0.f) << path;
    }
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    KeyPictures, MissingPicture,
    testing::Values(
        PictureCase{"btn_next.png",
                    [](MissingPicture& t) {
                        t.show(StoryScene::createScene());  // the prologue
                        engine::Button* b = button(t, "Panel_ui/btn");
                        ASSERT_NE(b, nullptr);
                        ASSERT_TRUE(t.runUntil([b] { return b->isTouchEnabled(); }, 10.f, 0.1f));
                        t.tap(b);
                        EXPECT_FALSE(b->isTouchEnabled());  // the tap went on to page 2
                    }},
        PictureCase{"btn_story.png",
                    [](MissingPicture& t) {
                        t.saveKey(keys::kStoryScene, static_cast<int32_t>(1));
                        t.show(GameScene::createScene());
                        t.store().money = 2.0;
                        engine::Button* b = button(t, "Panel_ui/btn_story");
                        ASSERT_NE(b, nullptr);
                        t.tap(b);
                        EXPECT_EQ(t.store().nowExp, 3);
                        EXPECT_EQ(t.store().money, 1.0);
                    }},
        PictureCase{"btn_get.png",
                    [](MissingPicture& t) {
                        t.saveKey(keys::kStoryScene, static_cast<int32_t>(1));
                        t.show(GameScene::createScene());
                        t.tap(button(t, "Panel_ui/btn_get"));
                        t.wait(0.6f);
                        EXPECT_EQ(t.sceneName(), "GetScene");
                    }},
        PictureCase{"btn_return.png",
                    [](MissingPicture& t) {
                        t.openCollection(0);
                        t.tap(button(t, "Panel_ui/btn_return"));
                        t.wait(0.6f);
                        EXPECT_EQ(t.sceneName(), "GameScene");
                    }},
        PictureCase{"heart.png",
                    [](MissingPicture& t) {
                        t.openCollection(30);  // six hearts owed
                        ASSERT_EQ(t.store().ossanCount, 6);
                        Ossan* heart = t.store().getOssan(0);
                        EXPECT_EQ(heart->getTexture(), nullptr);
                        EXPECT_EQ(heart->getContentSize(), Ossan::kPictureSize);
                        const engine::Vec2 p = heart->getPosition();
                        t.touchDown(p.x, p.y + 40.f);
                        t.touchUp(p.x, p.y + 40.f);
                        t.wait(1.2f);
                        EXPECT_EQ(t.store().money, 1.0);
                    }}),
    [](const testing::TestParamInfo<PictureCase>& info) {
        std::string name = info.param.picture;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

TEST_F(DamagedContentTest, AMissingHeartPictureIsNamedOnceHoweverManyHeartsUseIt) {
    useChangedContent({{"heart.png", std::nullopt}});
    logs().take();
    openCollection(150);  // a full screen of 30 hearts
    ASSERT_EQ(store().ossanCount, 30);
    const auto lines = logs().take();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l == "texture: image \"heart.png\" not found"; }),
              1)
        << testing::PrintToString(lines);
}

// A collection screen without its heart panel makes no heart (nothing would hold it) and can be
// left: by its return button where there is one, by a tap anywhere where the layout is gone.
TEST_F(DamagedContentTest, CollectionScreenWithoutItsHeartPanelMakesNoHeartsAndCanBeLeft) {
    struct Case {
        const char* what;
        bool hasReturnButton;  // the layout is there, only without Panel_user
    } cases[] = {{"layout without Panel_user", true}, {"layout with nothing in it", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDirector();
        OssanController::destroyInstance();
        if (c.hasReturnButton) useGameFixture("no_heart_panel");
        else useChangedContent({{"scene/GetScene.csb", kBareLayout}});
        openCollection(60);  // twelve hearts owed
        EXPECT_EQ(store().ossanCount, 0);
        wait(7.f);  // past a spawn time
        EXPECT_EQ(store().ossanCount, 0);
        touchDown(100.f, 500.f);  // where a heart could have been
        touchUp(100.f, 500.f);
        frames(2);
        if (c.hasReturnButton) {
            EXPECT_EQ(sceneName(), "GetScene");
            tap(find("Panel_ui/btn_return"));
        }
        wait(0.6f);
        EXPECT_EQ(sceneName(), "GameScene");
        EXPECT_EQ(store().money, 0.0);
    }
}

// Without its return button the collection screen still collects: a tap or a drag over hearts
// takes them, and only a tap away from them goes back.
TEST_F(DamagedContentTest, CollectionScreenWithoutItsReturnButtonGoesBackWithATapAwayFromTheHearts) {
    useGameFixture("no_return_button");
    openCollection(10);  // two hearts owed
    ASSERT_EQ(store().ossanCount, 2);
    store().getOssan(0)->setPosition(150.f, 500.f);
    store().getOssan(1)->setPosition(450.f, 500.f);
    touchDown(150.f, 530.f);  // a tap on a heart
    touchUp(150.f, 530.f);
    touchDown(300.f, 150.f);  // a drag from empty space across the other heart
    touchMove(450.f, 530.f);
    touchUp(300.f, 150.f);
    wait(1.3f);
    EXPECT_EQ(sceneName(), "GetScene");
    EXPECT_EQ(store().money, 2.0);
    tapScreen();
    wait(0.6f);
    EXPECT_EQ(sceneName(), "GameScene");
    EXPECT_EQ(settings().get(keys::kMoney), 2.0);
}

TEST_F(DamagedContentTest, StoryReaderWithoutAButtonToTapGoesOnWithATapAnywhere) {
    const std::string story =
        R"([{"scene_no": 0, "no": 1, "msg": "一二"}, {"scene_no": 0, "no": 2, "msg": "三"}])";
    for (bool layoutMissing : {true, false}) {
        SCOPED_TRACE(layoutMissing ? "layout with nothing in it" : "a go-on button with neither size nor picture");
        resetDirector();
        settings().set(keys::kStoryScene, 0);
        if (layoutMissing) {
            useChangedContent({{"scene/StoryScene.csb", kBareLayout}, {"json/story.json", story}});
        } else {
            useChangedContent({{"json/story.json", story}});
            useContent(harness::fixturesDir() + "/game/boxless_button",
                       {".", dataDir() + "content/res", dataDir() + "content/res/scene",
                        dataDir() + "content/res/layer", dataDir() + "content/res/json"});
        }
        logs().take();
        show(StoryScene::createScene());
        EXPECT_TRUE(logs().contains("a tap anywhere goes on"));
        tapScreen();  // during the intro: nothing
        frames(1);
        wait(1.0f);
        tapScreen();  // during the reveal: nothing
        EXPECT_EQ(settings().get(keys::kStoryScene), 0);
        for (int page = 0; page < 2; ++page) {
            wait(0.5f);
            tapScreen();
        }
        EXPECT_EQ(settings().get(keys::kStoryScene), 1);
        wait(0.6f);
        EXPECT_EQ(sceneName(), "GameScene");
    }
}

}  // namespace
