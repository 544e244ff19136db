/*
 * Opens the history screen with saved story progress, taps its widgets and reads back page counts,
 * texts, sounds and the scene name. The fixture's open writes both progress keys before creating
 * the scene, and the tests then reach widgets by path. Progress decides which chapters are open,
 * and the last seen page limits the chapter still in progress.
 */
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "HistoryScene.h"
#include "SettingsKeys.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

class HistorySceneTest : public harness::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        useGameFixture("utf8");
    }
    void open(int progress, int lastPage) {
        saveKey(keys::kStoryScene, progress);
        saveKey(keys::kStoryLastPage, lastPage);
        show(HistoryScene::createScene());
    }
    // A wrong path or widget kind yields a visible marker, so the comparison fails with a message
    // instead of dereferencing null.
    std::string text(const std::string& path) {
        auto* t = dynamic_cast<engine::Text*>(find(path));
        return t ? t->getString() : "<missing>";
    }
    engine::Button* button(const std::string& path) { return dynamic_cast<engine::Button*>(find(path)); }
};

TEST_F(HistorySceneTest, UnlockedChaptersTable) {
    // The result does not simply grow with progress: 1 gives chapter 1, yet 2 gives 0 and 3 gives
    // 2. Progress 13 to 15 stays at 7, and -1 opens none.
    struct Case { int progress, unlocked; } cases[] = {
        {0, 0}, {1, 1}, {2, 0}, {3, 2}, {11, 6}, {13, 7}, {14, 7}, {15, 7}, {-1, 0}};
    for (auto c : cases) EXPECT_EQ(HistoryScene::unlockedChapters(c.progress), c.unlocked) << c.progress;
}

TEST_F(HistorySceneTest, ChapterButtonsBeyondTheProgressAreDimmedAndUntitled) {
    open(1, 2);
    EXPECT_TRUE(button("Panel_ui/btn1")->isBright());
    EXPECT_EQ(button("Panel_ui/btn1")->getTitleText(), "t1");
    for (const char* name : {"Panel_ui/btn2", "Panel_ui/btn6"}) {
        EXPECT_FALSE(button(name)->isBright()) << name;
        EXPECT_FALSE(button(name)->isTouchEnabled()) << name;
        EXPECT_EQ(button(name)->getTitleText(), "") << name;
    }
}

TEST_F(HistorySceneTest, TheChapterInProgressCountsItsPagesUpToTheLastSeen) {
    // Progress 1 is inside chapter 1, so its page total is the saved last page, 3.
    open(1, 3);
    tap(find("Panel_ui/btn1"));
    EXPECT_TRUE(find("Panel_msg")->isVisible());
    EXPECT_EQ(text("Panel_msg/txt_page"), "1 / 3");
    EXPECT_EQ(text("Panel_msg/txt_msg"), "第1页");
    tap(find("Panel_msg/btn_next_kaiwa"));
    tap(find("Panel_msg/btn_next_kaiwa"));
    EXPECT_EQ(text("Panel_msg/txt_page"), "3 / 3");
    tap(find("Panel_msg/btn_next_kaiwa"));  // no further seen page, no next chapter reached
    EXPECT_EQ(text("Panel_msg/txt_page"), "3 / 3");
    EXPECT_EQ(text("Panel_msg/txt_msg"), "第3页");
}

TEST_F(HistorySceneTest, SteppingAcrossChaptersLandsOnTheirEdges) {
    open(3, 0);
    tap(find("Panel_ui/btn1"));  // chapter 1: scenes 1 and 2 passed: 9 pages
    EXPECT_EQ(text("Panel_msg/txt_page"), "1 / 9");
    // Discards the sounds made so far, so the next check sees just the one tap after it.
    takeSounds();
    tap(find("Panel_msg/btn_prev_kaiwa"));  // back to the prologue's last page
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect on.mp3"});
    EXPECT_EQ(text("Panel_msg/txt_page"), "2 / 2");
    EXPECT_EQ(text("Panel_msg/txt_subtitle"), "t0");
    tap(find("Panel_msg/btn_next_kaiwa"));  // forward from the prologue's last page: chapter 1
    EXPECT_EQ(text("Panel_msg/txt_page"), "1 / 9");
    tap(find("Panel_ui/btn_next_story"));  // chapter 2 is in progress with nothing seen yet
    EXPECT_EQ(text("Panel_msg/txt_subtitle"), "t2");
    EXPECT_EQ(text("Panel_msg/txt_page"), "0 / 0");
    EXPECT_EQ(text("Panel_msg/txt_msg"), "");
}

TEST_F(HistorySceneTest, ChapterStepsMakeNoSoundAndCloseAndReturnWork) {
    open(14, 0);
    takeSounds();
    tap(find("Panel_ui/btn_next_story"));
    tap(find("Panel_ui/btn_prev_story"));
    EXPECT_TRUE(takeSounds().empty());
    // Starts from chapter 6, the last one with a button, so one step leads to 7.
    tap(find("Panel_ui/btn6"));
    tap(find("Panel_ui/btn_next_story"));  // chapter 7 has no button: reached by stepping
    EXPECT_EQ(text("Panel_msg/txt_subtitle"), "t7");
    tap(find("Panel_msg/btn_close"));
    EXPECT_FALSE(find("Panel_msg")->isVisible());
    tap(find("Panel_ui/btn_return"));
    // Leaves time for the change of scene to finish before its name is read.
    wait(0.6f);
    EXPECT_EQ(sceneName(), "GameScene");
    // Browsing old chapters must leave the story progress as it was.
    EXPECT_EQ(settings().get(keys::kStoryScene), 14);
}

}  // namespace
