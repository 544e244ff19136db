/*
 * Checks where the logo screen leads and what it sets up on opening. The saved scene number picks
 * the next screen, which replaces the logo through a transition that starts after two seconds.
 */
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "LogoScene.h"
#include "SettingsKeys.h"

namespace {

class LogoSceneTest : public harness::GameTest {};

TEST_F(LogoSceneTest, RoutesBySavedSceneAfterTwoSeconds) {
    struct Case { int scene; const char* next; } cases[] = {
        {0, "StoryScene"}, {1, "GameScene"},  {2, "StoryScene"}, {7, "GameScene"},  {12, "StoryScene"},
        {13, "StoryScene"}, {14, "GameScene"}, {-1, "GameScene"}, {99, "GameScene"},
    };
    for (auto c : cases) {
        // The director and the controller instance outlive a case, so both are reset before the
        // next scene number is saved.
        resetDirector();
        OssanController::destroyInstance();
        saveKey(keys::kStoryScene, c.scene);
        show(LogoScene::createScene());
        wait(1.9f);
        EXPECT_EQ(sceneName(), "LogoScene") << c.scene;
        wait(0.2f);
        // 1.9 + 0.2 = 2.1 seconds: just past the two-second mark, with the transition still
        // running.
        EXPECT_EQ(sceneName(), "transition") << c.scene;
        wait(0.5f);
        EXPECT_EQ(sceneName(), c.next) << c.scene;
    }
}

TEST_F(LogoSceneTest, FirstRunMarksTheReviewPromptAndLogsTheBannerWithoutAJavaSide) {
    show(LogoScene::createScene());
    EXPECT_TRUE(settings().get(keys::kReviewFlag));
    // No Java side: every query answers 0, and the zero divisors still leave the scene running.
    EXPECT_TRUE(logs().contains("device_height = 0"));
    EXPECT_TRUE(logs().contains("banner height = 0"));
    EXPECT_TRUE(logs().contains("height = 0"));
    wait(2.6f);
    EXPECT_EQ(sceneName(), "StoryScene");
}

}  // namespace
