#include <gtest/gtest.h>

#include "GameHarness.h"
#include "SettingsKeys.h"
#include "StoryScene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

class StorySceneTest : public harness::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        useGameFixture("utf8");
    }
    void open(int scene) {
        saveKey(keys::kStoryScene, scene);
        show(StoryScene::createScene());
    }
    std::string shown() {
        auto* t = dynamic_cast<engine::Text*>(find("Panel_ui/txt_msg"));
        return t ? t->getString() : "<missing>";
    }
    engine::Button* goOn() { return dynamic_cast<engine::Button*>(find("Panel_ui/btn")); }
};

TEST(StorySceneRules, CharacterLengthTable) {
    struct Case { unsigned char b; int n; } cases[] = {
        {0x00, 1}, {0x61, 1}, {0x7F, 1}, {0x80, 2}, {0xBF, 2}, {0xC3, 2}, {0xDF, 2},
        {0xE0, 3}, {0xE4, 3}, {0xEF, 3}, {0xF0, 4}, {0xFF, 4},
    };
    for (auto c : cases) EXPECT_EQ(StoryScene::characterLength(c.b), c.n) << int(c.b);
}

TEST_F(StorySceneTest, RevealsWholeCharactersOneAtATimeAfterTheIntro) {
    open(0);
    EXPECT_TRUE(logs().contains("max_page = 2"));
    EXPECT_TRUE(audio().lines().size() >= 1);
    EXPECT_EQ(audio().lines().front(), "music stop");
    EXPECT_FALSE(store().bgmPlaying);
    wait(1.0f);
    EXPECT_EQ(shown(), "");
    // Characters come every 0.07 s or so (4 or 5 frames of 1/60 s), never split, never two at once.
    std::vector<std::string> seen;
    int framesRun = 0;
    while (shown() != "aé中😀" && framesRun < 60) {
        frames(1);
        ++framesRun;
        if (!shown().empty() && (seen.empty() || seen.back() != shown())) seen.push_back(shown());
        EXPECT_FALSE(goOn()->isTouchEnabled());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "aé", "aé中", "aé中😀"}));
    EXPECT_GE(framesRun, 16);
    EXPECT_LE(framesRun, 20);
    frames(1);  // the page is complete: the button fades in and takes touches
    EXPECT_TRUE(goOn()->isTouchEnabled());
    wait(0.5f);
    EXPECT_EQ(goOn()->getOpacity(), 255);
}

TEST_F(StorySceneTest, LongFramesStillRevealOneCharacterEach) {
    open(0);
    frames(1, 1.0f);  // the intro
    const std::vector<std::string> expected = {"a", "aé", "aé中"};
    for (const auto& text : expected) {
        frames(1, 0.5f);
        EXPECT_EQ(shown(), text);
    }
}

TEST_F(StorySceneTest, TapsCannotSkipAndTheLastPageAdvancesTheStory) {
    open(0);
    tap(goOn());  // disabled during the intro
    wait(1.0f);
    tap(goOn());
    EXPECT_EQ(settings().get(keys::kStoryScene), 0);
    wait(0.5f);
    ASSERT_TRUE(goOn()->isTouchEnabled());
    takeSounds();
    ASSERT_EQ(shown(), "aé中😀");
    tap(goOn());
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect on.mp3"});
    EXPECT_EQ(shown(), "");  // the old page leaves with the tap, before the next one's first frame
    EXPECT_FALSE(goOn()->isTouchEnabled());
    EXPECT_EQ(goOn()->getOpacity(), 0);
    // The empty second page completes on the first frame of its reveal.
    frames(1);
    EXPECT_TRUE(goOn()->isTouchEnabled());
    tap(goOn());
    EXPECT_EQ(settings().get(keys::kStoryScene), 1);
    wait(0.6f);
    EXPECT_EQ(sceneName(), "GameScene");
}

TEST_F(StorySceneTest, TheGoOnKeyWaitsForTheRevealAndBackDoesNothing) {
    open(0);
    EXPECT_FALSE(director().keyPressed(engine::Key::Go));  // the intro
    wait(1.0f);
    EXPECT_FALSE(director().keyPressed(engine::Key::Go));  // the page is being revealed
    wait(0.5f);
    ASSERT_TRUE(goOn()->isTouchEnabled());
    EXPECT_FALSE(director().keyPressed(engine::Key::Back));  // the reader has no way back
    takeSounds();
    EXPECT_TRUE(director().keyPressed(engine::Key::Go));
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect on.mp3"});
    EXPECT_FALSE(goOn()->isTouchEnabled());  // the next page is on its way
    frames(1);
    EXPECT_TRUE(director().keyPressed(engine::Key::Go));
    EXPECT_EQ(settings().get(keys::kStoryScene), 1);
}

TEST_F(StorySceneTest, SceneTwelveLeadsToTheEndingTitlesAndThirteenToTheMainScreen) {
    open(12);
    wait(1.0f);
    frames(10);
    tap(goOn());
    EXPECT_EQ(settings().get(keys::kStoryScene), 13);
    wait(0.6f);
    ASSERT_EQ(sceneName(), "StoryScene");
    engine::Node* ending = find("EndingLayer");
    ASSERT_NE(ending, nullptr);
    // Titles: 0.5 + 3 + 0.5, then 2.5 + 1 + 1.5, then 3 + 1 seconds before the first page; the reader
    // entered the running scene when the cross-fade began, 0.6 s ago.
    wait(12.2f);
    EXPECT_NE(find("EndingLayer"), nullptr);
    EXPECT_EQ(shown(), "");
    wait(0.4f);
    EXPECT_EQ(find("EndingLayer"), nullptr);
    frames(12);
    EXPECT_EQ(shown(), "终");
    frames(2);
    tap(goOn());
    EXPECT_EQ(settings().get(keys::kStoryScene), 14);
    wait(0.6f);
    EXPECT_EQ(sceneName(), "GameScene");
}

TEST_F(StorySceneTest, ASceneWithoutRecordsStillLetsThePlayerGoOn) {
    open(6);  // the fixture has no record for scene 6
    wait(1.2f);
    ASSERT_TRUE(goOn()->isTouchEnabled());
    tap(goOn());
    EXPECT_EQ(settings().get(keys::kStoryScene), 7);
}

TEST_F(StorySceneTest, ATapDuringTheFadeInKeepsTheButtonHiddenThroughTheNextReveal) {
    open(3);  // seven pages of three characters
    wait(1.0f);
    while (!goOn()->isTouchEnabled()) frames(1);
    wait(0.2f);  // the button is part-way through its 0.5 s fade-in
    ASSERT_GT(goOn()->getOpacity(), 0);
    ASSERT_LT(goOn()->getOpacity(), 255);
    tap(goOn());
    int revealFrames = 0;
    for (; revealFrames < 30; ++revealFrames) {  // the whole reveal of the next page
        frames(1);
        if (goOn()->isTouchEnabled()) break;
        ASSERT_EQ(goOn()->getOpacity(), 0) << "frame " << revealFrames;
    }
    EXPECT_GE(revealFrames, 10);
    EXPECT_EQ(shown(), "三之2");
    // The pressed zoom was not cut short with the fade.
    EXPECT_FLOAT_EQ(goOn()->getScaleX(), 1.f);
}

// One stray byte costs at most its own page: every page of the scene is still there, each shown
// with its bytes as they are, and the scene goes on.
TEST_F(StorySceneTest, PagesWithStrayBytesAreRevealedByTheRevealRules) {
    useGameFixture("stray_byte");
    open(0);
    EXPECT_TRUE(logs().contains("max_page = 3"));
    const std::string pages[] = {
        "a\xff" "b",          // a continuation-range byte takes the rest as far as the text goes
        "\xe4\xb8\xad\xe5\xbf",  // a character cut short by the end of the text
        "\xed\xb0\x80\xe7\xbb\x88",  // a lone surrogate escape, then a whole character
    };
    wait(1.0f);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        for (int i = 0; i < 60 && !goOn()->isTouchEnabled(); ++i) frames(1);
        ASSERT_TRUE(goOn()->isTouchEnabled());
        EXPECT_EQ(shown(), page);
        tap(goOn());
    }
    EXPECT_EQ(settings().get(keys::kStoryScene), 1);
}

}  // namespace
