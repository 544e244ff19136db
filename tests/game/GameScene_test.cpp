#include <gtest/gtest.h>

#include <limits>

#include "GameHarness.h"
#include "GameScene.h"
#include "SettingsKeys.h"
#include "engine/ui/Text.h"

namespace {

class GameSceneTest : public harness::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        useGameFixture("utf8");
    }
    // Opens the main screen in `scene` with experience `exp`, `money` hearts and `lastPage` seen.
    void open(int scene, int exp, double money, int lastPage = 0) {
        saveKey(keys::kStoryScene, scene);
        saveKey(keys::kStoryLastPage, lastPage);
        saveKey(keys::kNowExp, exp);
        settings().set(keys::kMoney, money);
        settings().flush();
        show(GameScene::createScene());
    }
    void useStoryButton() { tap(find("Panel_ui/btn_story")); }
    std::string text(const std::string& path) {
        auto* t = dynamic_cast<engine::Text*>(find(path));
        return t ? t->getString() : "<missing>";
    }
    engine::Node* openPage() { return find("TextLayer"); }
};

TEST_F(GameSceneTest, RequirementAndBlankTables) {
    struct Case { int scene, need, chapter, pages, blank; } cases[] = {
        {1, 320, 1, 8, 40}, {3, 450, 2, 7, 64}, {5, 950, 3, 7, 135}, {11, 2200, 6, 8, 275},
        {13, 400, 7, 1, 400}, {14, 200, 1, 0, std::numeric_limits<int32_t>::max()}, {-1, 200, 1, 3, 66},
    };
    for (auto c : cases) {
        EXPECT_EQ(GameScene::expNeedFor(c.scene), c.need) << c.scene;
        EXPECT_EQ(GameScene::chapterFor(c.scene), c.chapter) << c.scene;
        EXPECT_EQ(GameScene::blankFor(c.need, c.pages), c.blank) << c.scene;
    }
}

TEST_F(GameSceneTest, ShowsChapterHeartsAndExperienceAndStartsTheMusicOnce) {
    open(3, 64, 7.0);
    EXPECT_EQ(text("Panel_ui/txt_exp"), "64/450");
    EXPECT_EQ(text("btn_story/txt_suji"), "7");
    EXPECT_EQ(text("Panel_bg/txt_subtitle"), "t2");
    EXPECT_TRUE(logs().contains("blank = 64"));
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"music volume 0.2", "music play shoukei.mp3 loop=1"}));
    director().replaceScene(GameScene::createScene(), 0.f);
    frames(1);
    EXPECT_TRUE(takeSounds().empty());  // bgmPlaying: the running music goes on untouched
}

TEST_F(GameSceneTest, NoHeartsNoActionNotEvenTheSound) {
    open(1, 0, 0.0);
    takeSounds();
    useStoryButton();
    EXPECT_TRUE(takeSounds().empty());
    EXPECT_EQ(store().nowExp, 0);
}

TEST_F(GameSceneTest, PagesOpenAtEachShareOfTheRequirement) {
    open(1, 36, 5.0);
    useStoryButton();  // 39: below 40
    EXPECT_EQ(openPage(), nullptr);
    useStoryButton();  // 42: page 1
    ASSERT_NE(openPage(), nullptr);
    EXPECT_EQ(text("TextLayer/txt_msg"), "第1页");
    EXPECT_EQ(settings().get(keys::kStoryLastPage), 1);
    EXPECT_EQ(settings().get(keys::kStoryLastScenePage), 1);
    EXPECT_EQ(store().money, 3.0);
    EXPECT_EQ(settings().get(keys::kMoney), 3.0);  // saved with the page
    tap(find("TextLayer/btn_next"));
    EXPECT_EQ(openPage(), nullptr);
    // Scene 1 pages do not count toward interstitials: the key is never written.
    EXPECT_EQ(settings().getIntegerForKey(keys::kAdCount.name, -7), -7);
}

TEST_F(GameSceneTest, From318AUseCompletesAndOpensTheLastPageFirst) {
    open(1, 318, 5.0, 7);
    useStoryButton();
    EXPECT_EQ(store().nowExp, 320);
    ASSERT_NE(openPage(), nullptr);
    EXPECT_EQ(text("TextLayer/txt_msg"), "第8页");
    EXPECT_EQ(settings().get(keys::kStoryScene), 1);
    tap(find("TextLayer/btn_next"));
    EXPECT_EQ(sceneName(), "transition");
    EXPECT_EQ(settings().get(keys::kStoryScene), 2);
    EXPECT_EQ(settings().get(keys::kStoryLastPage), 0);
    EXPECT_EQ(settings().get(keys::kNowExp), 0);
    wait(0.6f);
    EXPECT_EQ(sceneName(), "StoryScene");
}

TEST_F(GameSceneTest, From317ExactlyTheRequirementIsNotYetComplete) {
    open(1, 317, 5.0, 7);
    useStoryButton();
    EXPECT_EQ(store().nowExp, 320);
    ASSERT_NE(openPage(), nullptr);
    tap(find("TextLayer/btn_next"));
    EXPECT_EQ(sceneName(), "GameScene");
    useStoryButton();  // costs a heart, adds nothing, completes at once
    EXPECT_EQ(store().money, 3.0);
    EXPECT_EQ(sceneName(), "transition");
    EXPECT_EQ(settings().get(keys::kStoryScene), 2);
}

TEST_F(GameSceneTest, ReopeningResumesAfterTheLastPageSeen) {
    open(1, 150, 3.0, 3);
    useStoryButton();  // 153 < 160: pagesOpened is 3, so page 4 waits for 160
    EXPECT_EQ(openPage(), nullptr);
    store().nowExp = 158;
    useStoryButton();
    ASSERT_NE(openPage(), nullptr);
    EXPECT_EQ(text("TextLayer/txt_msg"), "第4页");
}

TEST_F(GameSceneTest, EverySixthPageFromSceneThreeBringsAnInterstitial) {
    saveKey(keys::kAdCount, 4);
    open(3, 60, 9.0);
    useStoryButton();  // 63 < 64
    useStoryButton();  // 66: page, counter 5
    EXPECT_EQ(settings().get(keys::kAdCount), 5);
    tap(find("TextLayer/btn_next"));
    store().nowExp = 126;
    useStoryButton();  // 129: page, counter 6 -> interstitial and 0
    EXPECT_EQ(settings().getIntegerForKey(keys::kAdCount.name, -1), 0);  // written as 0, not absent
}

TEST_F(GameSceneTest, SceneWithoutPagesCompletesOnTheUseThatPassesTheRequirement) {
    useGameFixture("nopages");
    open(1, 317, 5.0);
    EXPECT_TRUE(logs().contains("blank = 2147483647"));
    useStoryButton();  // 320 == need: not complete, and no page is ever due
    EXPECT_EQ(sceneName(), "GameScene");
    useStoryButton();
    EXPECT_EQ(sceneName(), "transition");
}

TEST_F(GameSceneTest, BadContentAndSettingsLeaveAWorkingScreen) {
    struct Case { const char* fixture; int scene; double money; } cases[] = {
        {"empty", 1, 3.0}, {"broken", 1, 3.0}, {"nobutton", 1, 3.0}, {"utf8", 99, 3.0}, {"utf8", -1, 3.0},
        {"utf8", 1, -4.0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.fixture);
        OssanController::destroyInstance();
        useGameFixture(c.fixture);
        resetDirector();
        open(c.scene, 0, c.money);
        EXPECT_EQ(sceneName(), "GameScene");
        if (engine::Node* b = find("Panel_ui/btn_story")) tap(b);
        frames(3);
        EXPECT_GE(store().money, 0.0);
    }
}

TEST_F(GameSceneTest, TutorialArrowsEachShowOnOneCreation) {
    auto opacityOf = [&](const char* path) { return static_cast<int>(find(path)->getOpacity()); };
    open(1, 0, 2.0);
    EXPECT_EQ(opacityOf("Panel_ui/yajirusi_1"), 255);
    EXPECT_EQ(opacityOf("Panel_ui/yajirusi_2"), 0);
    saveKey(keys::kTutorialStep2, true);  // the collection screen was visited
    director().replaceScene(GameScene::createScene(), 0.f);
    frames(1);
    EXPECT_EQ(opacityOf("Panel_ui/yajirusi_1"), 0);
    EXPECT_EQ(opacityOf("Panel_ui/yajirusi_2"), 255);
    useStoryButton();
    EXPECT_EQ(opacityOf("Panel_ui/yajirusi_2"), 0);
    EXPECT_TRUE(settings().get(keys::kTutorialStep4));
}

TEST_F(GameSceneTest, CollectionAndHistoryButtonsSaveAndLeave) {
    struct Case { const char* button; const char* next; } cases[] = {
        {"Panel_ui/btn_get", "GetScene"}, {"Panel_ui/btn_history", "HistoryScene"}};
    for (auto c : cases) {
        resetDirector();
        OssanController::destroyInstance();
        open(1, 10, 4.0);
        store().money = 9.0;
        takeSounds();
        tap(find(c.button));
        EXPECT_EQ(takeSounds().front(), "effect on.mp3");
        EXPECT_EQ(settings().get(keys::kMoney), 9.0);
        wait(0.6f);
        EXPECT_EQ(sceneName(), c.next);
    }
}

}  // namespace
