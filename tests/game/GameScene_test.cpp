/*
 * Drives the main game screen through taps, key presses and a controlled clock, then checks its
 * texts, sounds, log lines, saved settings and the picture it writes. A test saves settings first
 * and then creates the screen, which takes its state from them. After that, live hearts and
 * experience are read and changed through store(), while settings() shows what the screen has
 * saved. Tests that run several cases drop the controller and reset the director between them, so
 * that one case's state does not reach the next. Sounds and logs are drained just before a step,
 * so that a later check sees only what that step caused.
 */
#include <gtest/gtest.h>

#include <limits>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "GameEvents.h"
#include "GameHarness.h"
#include "ScratchDisk.h"
#include "GameScene.h"
#include "SettingsKeys.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Text.h"

namespace {

// The helpers return a marker string, null or false for a node that is not there where they can,
// so a test fails on a readable value and not on a crash. bonusLook() is the exception: its three
// panels must exist.
class GameSceneTest : public harness::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Chosen after the base set-up as the default content. Tests that need other content call
        // useGameFixture() or useContent() again before they open the screen.
        useGameFixture("utf8");
    }
    // Opens the main screen in `scene` with experience `exp`, `money` hearts and `lastPage` seen.
    void open(int scene, int exp, double money, int lastPage = 0) {
        // Everything is stored and flushed before the scene is created, because the screen picks
        // its state up on creation. The flush also means that a later pendingCount() of 0 speaks
        // of the screen's own writes.
        saveKey(keys::kStoryScene, scene);
        saveKey(keys::kStoryLastPage, lastPage);
        saveKey(keys::kNowExp, exp);
        settings().set(keys::kMoney, money);
        settings().flush();
        show(GameScene::createScene());
    }
    // The tap goes through normal touch handling, so a dialog lying over the button keeps the
    // touch from it. Tests of modal layers rely on that.
    void useStoryButton() { tap(find("Panel_ui/btn_story")); }
    std::string text(const std::string& path) {
        // dynamic_cast turns both a null node and a node of another type into null, so either case
        // ends in the "<missing>" marker.
        auto* t = dynamic_cast<engine::Text*>(find(path));
        return t ? t->getString() : "<missing>";
    }
    // Null means that no story page is open, so tests use it both ways: to see a page appear and
    // to see it close.
    engine::Node* openPage() { return find("TextLayer"); }
    // Which of the bonus button's three looks is on show: "normal", "tyu", "last", or "?" unless
    // exactly one is.
    std::string bonusLook() {
        // Counting the visible panels catches two looks shown at once, which keeping only the last
        // match would hide. The comma expression keeps both updates under the one if.
        std::string shown;
        int count = 0;
        for (const char* look : {"normal", "tyu", "last"})
            if (find(std::string("btn_2bai/Panel_") + look)->isVisible()) shown = look, ++count;
        return count == 1 ? shown : "?";
    }
    bool sparkling() {
        auto* p = dynamic_cast<engine::ParticleSystem*>(find("particle"));
        return p && p->isActive();
    }
    // Must come before open(), which flushes the settings and creates the screen that picks the
    // bonus up. The float is seconds left of a running bonus; the stamp is the time from which a
    // cool-down is measured.
    void saveBonus(bool on, bool locked, float left, int32_t stamp) {
        saveKey(keys::kBonusOn, on);
        saveKey(keys::kBonusLocked, locked);
        saveKey(keys::kBonusLeft, left);
        saveKey(keys::kBonusTime, stamp);
    }
    // The controller instance is kept, so this is a return to the screen within one run and not a
    // new start. The swap has no fade, and the single frame lets it take place.
    void reopen() {
        director().replaceScene(GameScene::createScene(), 0.f);
        frames(1);
    }
    // Dispatches the event directly, so the tests can report a finished share without performing
    // one.
    void raiseShareFinished() { director().getEventDispatcher().dispatchCustomEvent(events::kShareFinished); }
};

// Width and height from a PNG's header; {0, 0} when the file is missing or no PNG.
std::pair<int, int> pngSize(const std::string& path) {
    // Binary mode matters: text mode on some platforms would translate line-end bytes and shift
    // the offsets.
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    // The 24 bytes cover the 8-byte signature, the length and type of the first chunk, and the
    // width and height. A shorter file fails the read and gives {0, 0}.
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    // PNG stores numbers with the high byte first, so the bytes are joined by hand whatever the
    // machine's order. Bytes 0, 0, 2, 128 give 2 * 256 + 128 = 640.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

// The page count is handed to blankFor() here and not looked up. The division rounds down: 450 / 7
// gives 64, and 7 * 64 = 448, so the last page comes due no later than the requirement. No pages
// gives the largest int, a step that play never reaches. Scenes 14 and -1 get the requirement 200
// and chapter 1.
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
    // Taking the sounds also empties the record, so the check after the second creation would see
    // any restart of the music.
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"music volume 0.2", "music play shoukei.mp3 loop=1"}));
    director().replaceScene(GameScene::createScene(), 0.f);
    frames(1);
    EXPECT_TRUE(takeSounds().empty());  // bgmPlaying: the running music goes on untouched
}

TEST_F(GameSceneTest, NoHeartsNoActionNotEvenTheSound) {
    open(1, 0, 0.0);
    // Throws away the sounds of opening the screen, so that the check below speaks of the tap
    // alone.
    takeSounds();
    useStoryButton();
    EXPECT_TRUE(takeSounds().empty());
    EXPECT_EQ(store().nowExp, 0);
}

TEST_F(GameSceneTest, PagesOpenAtEachShareOfTheRequirement) {
    // Each use costs one heart and adds 3, and page n of this scene comes due at n * 40. Two uses
    // go from 36 over 39 to 42 and leave 3 of the 5 hearts.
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

TEST_F(GameSceneTest, BackOrTheGoOnKeyClosesATextPageAndTheScreenBelowHearsNeither) {
    for (engine::Key key : {engine::Key::Back, engine::Key::Go}) {
        SCOPED_TRACE(key == engine::Key::Back ? "back" : "go");
        open(1, 39, 5.0);
        // keyPressed() reports whether anyone took the key. False here and true with a page open
        // shows that the page is what handles it.
        EXPECT_FALSE(director().keyPressed(key));  // no page: the main screen has nothing to do
        useStoryButton();  // 42: page 1
        ASSERT_NE(openPage(), nullptr);
        takeSounds();
        EXPECT_TRUE(director().keyPressed(key));
        EXPECT_EQ(openPage(), nullptr);
        // Comparing the whole list shows that the key made exactly one sound, so nothing beneath
        // the page reacted to it as well.
        EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect on.mp3"});
        EXPECT_EQ(store().money, 4.0);  // the story button under the page was not pressed
        resetDirector();  // a fresh start for the other key
        OssanController::destroyInstance();
    }
}

TEST_F(GameSceneTest, From318AUseCompletesAndOpensTheLastPageFirst) {
    // 318 + 3 = 321 passes 320, so the scene is complete and the experience is held at 320. Page 8
    // is due at 8 * 40 = 320 and is shown first; the scene number moves on only when that page is
    // closed.
    open(1, 318, 5.0, 7);
    useStoryButton();
    EXPECT_EQ(store().nowExp, 320);
    ASSERT_NE(openPage(), nullptr);
    EXPECT_EQ(text("TextLayer/txt_msg"), "第8页");
    EXPECT_EQ(settings().get(keys::kStoryScene), 1);
    tap(find("TextLayer/btn_next"));
    // The new scene number and the cleared page and experience are already saved while the
    // cross-fade is running, so they do not depend on the fade finishing.
    EXPECT_EQ(sceneName(), "transition");
    EXPECT_EQ(settings().get(keys::kStoryScene), 2);
    EXPECT_EQ(settings().get(keys::kStoryLastPage), 0);
    EXPECT_EQ(settings().get(keys::kNowExp), 0);
    wait(0.6f);
    EXPECT_EQ(sceneName(), "StoryScene");
}

TEST_F(GameSceneTest, From317ExactlyTheRequirementIsNotYetComplete) {
    // 317 + 3 = 320 only meets the requirement, and completion needs a sum beyond it. Page 8 still
    // opens, since it is due at 320, but closing it stays on this screen. The next use would reach
    // 323 and so completes.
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
    // Experience is changed in the controller because the open screen works from that value, not
    // from the saved one. 158 + 3 = 161 then passes the 160 that page 4 waits for.
    store().nowExp = 158;
    useStoryButton();
    ASSERT_NE(openPage(), nullptr);
    EXPECT_EQ(text("TextLayer/txt_msg"), "第4页");
}

TEST_F(GameSceneTest, EverySixthPageFromSceneThreeBringsAnInterstitial) {
    saveKey(keys::kAdCount, 4);
    // Pages of this scene come at multiples of 64. The uses reach 63 and then 66 for page 1;
    // setting 126 lets one more use reach 129 and pass 128 for page 2.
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
    // With no pages there is nothing to close before leaving, so the use that would go beyond 320
    // starts the transition itself.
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
    // Each round needs a new controller as well as a new screen, since hearts and experience live
    // on in the controller and would hide what the next fixture or setting does.
    for (auto c : cases) {
        SCOPED_TRACE(c.fixture);
        OssanController::destroyInstance();
        useGameFixture(c.fixture);
        resetDirector();
        open(c.scene, 0, c.money);
        EXPECT_EQ(sceneName(), "GameScene");
        // Content without the button is one of the cases, so its absence is allowed here and only
        // the later frames have to run.
        if (engine::Node* b = find("Panel_ui/btn_story")) tap(b);
        frames(3);
        // Holds for the saved -4 and also for a tap that spends: the count of hearts must not go
        // below zero either way.
        EXPECT_GE(store().money, 0.0);
    }
}

TEST_F(GameSceneTest, TutorialArrowsEachShowOnOneCreation) {
    // The arrows are hidden by opacity and not by removal, so both can be found in either state. A
    // path that finds nothing would be dereferenced here.
    auto opacityOf = [&](const char* path) { return static_cast<int>(find(path)->getOpacity()); };
    open(1, 0, 2.0);
    EXPECT_EQ(opacityOf("Panel_ui/yajirusi_1"), 255);
    EXPECT_EQ(opacityOf("Panel_ui/yajirusi_2"), 0);
    saveKey(keys::kTutorialStep2, true);  // the collection screen was visited
    director().replaceScene(GameScene::createScene(), 0.f);
    frames(1);
    EXPECT_EQ(opacityOf("Panel_ui/yajirusi_1"), 0);
    EXPECT_EQ(opacityOf("Panel_ui/yajirusi_2"), 255);
    // Using the story button is what ends the second arrow: it disappears on the open screen and
    // step 4 is saved at the same moment.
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
        // Makes the live count differ from the 4 that was saved, so finding 9 in the settings
        // proves that leaving wrote it.
        store().money = 9.0;
        takeSounds();
        tap(find(c.button));
        EXPECT_EQ(takeSounds().front(), "effect on.mp3");
        // Checked before the wait, because the save belongs to the tap and must not wait for the
        // fade to end.
        EXPECT_EQ(settings().get(keys::kMoney), 9.0);
        wait(0.6f);
        EXPECT_EQ(sceneName(), c.next);
    }
}

// --- the double-speed bonus on the screen ---

TEST_F(GameSceneTest, TheBonusButtonStartsTheBonusOnceAndTheStoryButtonGainsDouble) {
    // Zero experience leaves room below 64, so the doubled gain of 2 * 3 = 6 opens no page that
    // would hold the timer.
    open(3, 0, 5.0);
    EXPECT_EQ(bonusLook(), "normal");
    EXPECT_FALSE(sparkling());
    takeSounds();
    tap(find("Panel_ui/btn_2bai"));
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect on.mp3"});
    EXPECT_EQ(bonusLook(), "tyu");
    EXPECT_EQ(text("Panel_tyu/txt_time"), "01:00");
    EXPECT_TRUE(sparkling());
    EXPECT_TRUE(settings().get(keys::kBonusOn));
    EXPECT_TRUE(settings().get(keys::kBonusLocked));
    EXPECT_EQ(settings().get(keys::kBonusTime), now());
    EXPECT_EQ(settings().get(keys::kBonusLeft), 60.f);
    // Starting the bonus flushes at once, so a run that ends right after the tap still finds it
    // stored as running.
    EXPECT_EQ(settings().pendingCount(), 0u);

    tap(find("Panel_ui/btn_2bai"));  // running: nothing, not even the sound
    EXPECT_TRUE(takeSounds().empty());
    useStoryButton();
    EXPECT_EQ(store().nowExp, 6);

    wait(1.f);
    EXPECT_EQ(text("Panel_tyu/txt_time"), "00:59");
    EXPECT_EQ(settings().get(keys::kBonusLeft), 59.f);
    EXPECT_EQ(settings().pendingCount(), 0u);  // flushed with its tick
}

TEST_F(GameSceneTest, ABonusRunsOutIntoTheCoolDownAndAPageOpenedDuringItHoldsIt) {
    open(3, 60, 5.0);
    tap(find("Panel_ui/btn_2bai"));
    // The doubled gain takes 60 to 66, past the 64 of page 1. The five seconds waited with the
    // page open must not count, so the timer still stands at 60.
    useStoryButton();  // 66: page 1 opens during the bonus
    ASSERT_NE(openPage(), nullptr);
    wait(5.f);
    EXPECT_EQ(text("Panel_tyu/txt_time"), "01:00");
    EXPECT_EQ(settings().get(keys::kBonusLeft), 60.f);
    tap(find("TextLayer/btn_next"));
    // Stops one second short, so that the next second alone shows the change from the running look
    // to the cool-down.
    wait(59.f);
    EXPECT_EQ(text("Panel_tyu/txt_time"), "00:01");
    EXPECT_EQ(bonusLook(), "tyu");
    wait(1.f);
    EXPECT_EQ(bonusLook(), "last");
    EXPECT_EQ(text("Panel_last/txt_time"), "60:00");
    EXPECT_FALSE(sparkling());
    EXPECT_FALSE(settings().get(keys::kBonusOn));
    EXPECT_TRUE(settings().get(keys::kBonusLocked));
    // The stamp is renewed when the bonus runs out, so the 3600 seconds of cool-down count from
    // here and not from the tap that started it.
    EXPECT_EQ(settings().get(keys::kBonusTime), now());
    useStoryButton();
    EXPECT_EQ(store().nowExp, 69);  // single gain again
    takeSounds();
    tap(find("Panel_ui/btn_2bai"));  // cooling down: nothing
    EXPECT_TRUE(takeSounds().empty());
    wait(1.f);
    EXPECT_EQ(text("Panel_last/txt_time"), "59:59");
}

TEST_F(GameSceneTest, ReopeningPicksUpTheStoredBonus) {
    // A running bonus keeps its seconds while away; a cool-down follows the clock. 100 s in leaves
    // 3500 s, 58:20, and 58:19 a second later. A stamp 100 s ahead gives 3700 s, 61:40, then
    // 61:39. A stamp far in the future is treated as a cool-down starting now, and 4000 s is past
    // the hour. NaN ends within the first second and starts the cool-down at 60:00.
    const int32_t t = static_cast<int32_t>(kStartTime);
    struct Case {
        const char* what;
        bool on, locked;
        float left;
        int32_t stamp;
        const char* look;              // on opening
        const char* textAfterASecond;  // of the panel shown then
        bool lockedAfter;
    } cases[] = {
        {"23 s left a day later", true, true, 23.f, t - 86400, "tyu", "00:22", true},
        {"cooling 100 s in", false, true, 0.f, t - 100, "last", "58:19", true},
        {"clock set back 100 s", false, true, 0.f, t + 100, "last", "61:39", true},
        {"cooled down while away", false, true, 0.f, t - 4000, "normal", nullptr, false},
        {"stamp in 2038", false, true, 0.f, std::numeric_limits<int32_t>::max(), "last", "59:59", true},
        {"NaN seconds", true, true, std::numeric_limits<float>::quiet_NaN(), t, "tyu", "60:00", true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        OssanController::destroyInstance();
        resetDirector();
        // The wait in the round before moved the clock on, and the stamps are all worked out from
        // the start time, so the clock is put back for each case.
        clock().set(kStartTime);
        saveBonus(c.on, c.locked, c.left, c.stamp);
        open(3, 0, 1.0);
        EXPECT_EQ(bonusLook(), c.look);
        EXPECT_EQ(sparkling(), c.on);
        wait(1.f);
        if (c.textAfterASecond) {
            // The look is asked for again, because the NaN case has changed panels by now.
            EXPECT_EQ(text(std::string("Panel_") + bonusLook() + "/txt_time"), c.textAfterASecond);
        }
        EXPECT_EQ(settings().get(keys::kBonusLocked), c.lockedAfter);
        // No stored stamp may stay more than an hour ahead, or the cool-down could last for years.
        // Both sides are widened to 64 bits so that adding 3600 cannot overflow.
        EXPECT_LE(static_cast<int64_t>(settings().get(keys::kBonusTime)), static_cast<int64_t>(now()) + 3600);
    }
}

TEST_F(GameSceneTest, AFinishedShareEndsACoolDownAndNothingElse) {
    const int32_t t = static_cast<int32_t>(kStartTime);
    struct Case { const char* what; bool on, locked; const char* before; const char* after; } cases[] = {
        {"cooling down", false, true, "last", "normal"},
        {"running", true, true, "tyu", "tyu"},
        {"ready", false, false, "normal", "normal"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        OssanController::destroyInstance();
        resetDirector();
        // Ten seconds into the hour the cool-down cannot end by itself, and 30 seconds keep the
        // running case going, so a changed look can come only from the event.
        saveBonus(c.on, c.locked, 30.f, t - 10);
        open(3, 0, 1.0);
        ASSERT_EQ(bonusLook(), c.before);
        logs().take();
        raiseShareFinished();
        // The log line proves that the handler ran, which matters for the two cases where nothing
        // visible changes.
        EXPECT_TRUE(logs().contains("test"));
        EXPECT_EQ(bonusLook(), c.after);
        // Only locked without on is a cool-down, and that is the lock the event lifts. A running
        // bonus keeps its lock, and a ready one has none.
        EXPECT_EQ(settings().get(keys::kBonusLocked), c.locked && c.on);
        EXPECT_EQ(settings().get(keys::kBonusOn), c.on);
        EXPECT_EQ(settings().pendingCount(), 0u);
    }
    // Only the screen on show listens, and nothing once it is gone.
    reopen();
    // A second swap makes a listener left behind by a replaced screen show up as a count above
    // one.
    reopen();
    EXPECT_EQ(director().getEventDispatcher().customListenerCount(events::kShareFinished), 1u);
    director().replaceScene(engine::Scene::create(), 0.f);
    frames(1);
    EXPECT_EQ(director().getEventDispatcher().customListenerCount(events::kShareFinished), 0u);
}

// --- sharing ---

TEST_F(GameSceneTest, SharingWritesTheScreenAsTheChaptersPicture) {
    // Scene 5 belongs to chapter 3, which is where the number in the picture's name comes from.
    open(5, 0, 1.0);
    takeSounds();
    tap(find("Panel_ui/btn_tweet"));
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect on.mp3"});
    EXPECT_EQ(pngSize(dataDir() + "share_3.png"), std::make_pair(640, 1136));
    frames(1);  // the hand-over to the Java side runs after the write
    EXPECT_FALSE(logs().contains("was not written"));
}

TEST_F(GameSceneTest, AFailedShareWriteLeavesNoOlderPictureToPost) {
    // Something in the way of the picture that the write cannot replace: an empty folder can
    // still be cleared away, a full one cannot (the share then goes out with no path at all).
    struct Case { bool full; const char* logged; } cases[] = {
        {false, "was not written; sharing without a picture"},
        {true, "cannot be removed; sharing without a picture"},
    };
    namespace fs = std::filesystem;
    for (auto c : cases) {
        SCOPED_TRACE(c.full ? "full" : "empty");
        OssanController::destroyInstance();
        resetDirector();
        const std::string picture = dataDir() + "share_3.png";
        // Clears whatever has that name, file or folder, since create_directory would not replace
        // an existing file.
        fs::remove_all(picture);
        fs::create_directory(picture);
        // The temporary stream closes at the end of the statement, so the file is in the folder
        // before the screen tries to clear it.
        if (c.full) std::ofstream(picture + "/old.png") << "old";
        open(5, 0, 1.0);
        logs().take();
        tap(find("Panel_ui/btn_tweet"));
        frames(1);
        EXPECT_TRUE(logs().contains(c.logged));
        // The empty folder must be gone and the full one still there, matching the two log lines.
        EXPECT_EQ(fs::exists(picture), c.full);
        fs::remove_all(picture);
    }
}

TEST_F(GameSceneTest, AnOlderPictureThatCannotBeRemovedIsNotShared) {
    const std::string picture = dataDir() + "share_3.png";
    std::ofstream(picture) << "an older picture";
    open(5, 0, 1.0);
    // The picture is created and the settings are flushed before the folder turns read-only,
    // because neither could be relied on to be written afterwards.
    harness::ReadOnlyFolder readOnly(dataDir());
    // Folder permissions do not bind every account, root for example, so the test is skipped where
    // the condition cannot be set up.
    if (!readOnly.ok()) GTEST_SKIP() << "no read-only folder to be had: " << readOnly.why();
    logs().take();
    tap(find("Panel_ui/btn_tweet"));
    frames(1);
    EXPECT_TRUE(logs().contains("an older picture of that name cannot be removed; nothing shared"));
    EXPECT_TRUE(std::filesystem::is_regular_file(picture));
}

// --- the review prompt ---

TEST_F(GameSceneTest, TheReviewPromptComesOnTheSixthCountedOpening) {
    // An opening adds one to the stored count, and reaching six shows the prompt and sets it back
    // to 0. From 5 that gives 6 and a prompt. A negative count starts over, so -3 is saved as 1.
    // The largest int must prompt without the addition overflowing.
    const int32_t big = std::numeric_limits<int32_t>::max();
    struct Case { const char* what; int scene; bool fg, check; int stored, saved; bool prompt; } cases[] = {
        {"sixth opening", 1, true, false, 5, 0, true},
        {"first opening", 1, true, false, 0, 1, false},
        {"scene 0 is not counted", 0, true, false, 5, 5, false},
        {"not offered this run", 1, false, false, 5, 5, false},
        {"review written", 3, true, true, 5, 5, false},
        {"negative count", 1, true, false, -3, 1, false},
        {"huge count", 1, true, false, big, 0, true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        OssanController::destroyInstance();
        resetDirector();
        saveKey(keys::kReviewFlag, c.fg);
        saveKey(keys::kReviewCheck, c.check);
        saveKey(keys::kReviewCount, c.stored);
        open(c.scene, 0, 1.0);
        EXPECT_EQ(find("MsgboxLayer") != nullptr, c.prompt);
        EXPECT_EQ(settings().get(keys::kReviewCount), c.saved);
        // The count is flushed on opening, so openings add up across runs even when nothing else
        // gets saved.
        EXPECT_EQ(settings().pendingCount(), 0u);
    }
}

TEST_F(GameSceneTest, NoWaitsFiveOpeningsAndYesEndsThePromptsForGood) {
    saveKey(keys::kReviewFlag, true);
    saveKey(keys::kReviewCount, 5);
    open(1, 0, 3.0);
    wait(0.3f);
    takeSounds();
    useStoryButton();  // the dialog is modal
    // The count of hearts is unchanged because the dialog took the tap meant for the button under
    // it.
    EXPECT_EQ(store().money, 3.0);
    tap(find("dialog/btn_no"));
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect res/ok.mp3"});
    EXPECT_FALSE(settings().get(keys::kReviewCheck));
    wait(0.3f);
    EXPECT_EQ(find("MsgboxLayer"), nullptr);
    // The prompt set the count to 0, so these openings bring it to 1 through 5 and the next one is
    // the sixth.
    for (int i = 1; i <= 5; ++i) {
        reopen();
        EXPECT_EQ(find("MsgboxLayer"), nullptr) << i;
    }
    reopen();
    wait(0.3f);
    ASSERT_NE(find("MsgboxLayer"), nullptr);
    tap(find("dialog/btn_yes"));
    EXPECT_TRUE(settings().get(keys::kReviewCheck));
    EXPECT_EQ(settings().pendingCount(), 0u);
    // Seven openings are one more than the count needs, so a prompt that was only put off would
    // appear within the loop.
    for (int i = 0; i < 7; ++i) {
        reopen();
        EXPECT_EQ(find("MsgboxLayer"), nullptr);
    }
}

// --- the ending ---

TEST_F(GameSceneTest, TheEndingCoversAnIdleScreen) {
    // 15: a scene only an older build could have saved; it is the ending too.
    for (int scene : {14, 15}) {
        SCOPED_TRACE(scene);
        OssanController::destroyInstance();
        resetDirector();
        saveBonus(true, true, 30.f, now());  // not picked up in the ending
        open(scene, 0, 4.0);
        ASSERT_NE(find("OsimaiLayer"), nullptr);
        EXPECT_EQ(bonusLook(), "normal");
        EXPECT_FALSE(sparkling());
        takeSounds();
        // (The story button lies under the restart button, which is tested below.)
        for (const char* below : {"Panel_ui/btn_2bai", "Panel_ui/btn_tweet", "Panel_ui/btn_get", "Panel_ui/btn_history"})
            tap(find(below));
        // Two seconds would let a running bonus tick twice; the stored 30 seconds checked below
        // show that it did not.
        wait(2.f);
        EXPECT_TRUE(takeSounds().empty());
        EXPECT_EQ(sceneName(), "GameScene");
        EXPECT_EQ(store().money, 4.0);
        EXPECT_EQ(settings().get(keys::kStoryScene), scene);
        EXPECT_EQ(settings().get(keys::kBonusLeft), 30.f);  // no tick ran
        EXPECT_FALSE(std::filesystem::exists(dataDir() + "share_1.png"));
        // The story button itself refuses to go past the end, even with nothing over it.
        find("OsimaiLayer")->removeFromParent();
        useStoryButton();
        EXPECT_TRUE(takeSounds().empty());
        EXPECT_EQ(store().money, 4.0);
        EXPECT_EQ(settings().get(keys::kStoryScene), scene);
    }
}

TEST_F(GameSceneTest, FromTheEndingTheHistoryAndTheClosingShare) {
    // Scene 14 maps to chapter 1, so the closing share writes share_1.png.
    open(14, 0, 4.0);
    takeSounds();
    tap(find("OsimaiLayer/btn_kanso"));
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect on.mp3"});
    EXPECT_EQ(pngSize(dataDir() + "share_1.png"), std::make_pair(640, 1136));
    frames(1);
    // The live 9 differs from the saved 4, so the last check can tell that this way to the history
    // leaves without saving, unlike the button on the main screen.
    store().money = 9.0;
    tap(find("OsimaiLayer/btn_history"));
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect on.mp3"});
    wait(0.6f);
    EXPECT_EQ(sceneName(), "HistoryScene");
    EXPECT_EQ(settings().get(keys::kMoney), 4.0);  // nothing saved
}

TEST_F(GameSceneTest, RestartClearsTheStoryAndKeepsWhatTheNextRoundNeeds) {
    // Every key gets a value other than the one a restart writes, so a key wrongly cleared or
    // wrongly kept shows up below.
    saveKey(keys::kTutorialStep1, true);
    saveKey(keys::kTutorialStep2, true);
    saveKey(keys::kTutorialStep3, true);
    saveKey(keys::kTutorialStep4, true);
    saveKey(keys::kReviewCheck, true);
    saveKey(keys::kReviewCount, 4);
    saveKey(keys::kAdCount, 3);
    saveKey(keys::kOssanCreate, 1600000000);
    saveKey(keys::kStoryLastScenePage, 12);
    saveBonus(true, true, 17.f, 1650000000);
    open(14, 120, 25.0, 12);
    takeSounds();
    tap(find("OsimaiLayer/btn_restart"));
    // The story reader made for the prologue stops the music.
    EXPECT_EQ(takeSounds(), (std::vector<std::string>{"effect on.mp3", "music stop"}));
    EXPECT_EQ(settings().pendingCount(), 0u);
    EXPECT_EQ(settings().get(keys::kStoryScene), 0);
    EXPECT_EQ(settings().get(keys::kStoryLastPage), 0);
    EXPECT_EQ(settings().get(keys::kStoryLastScenePage), 0);
    EXPECT_FALSE(settings().get(keys::kBonusOn));
    EXPECT_FALSE(settings().get(keys::kBonusLocked));
    EXPECT_EQ(settings().get(keys::kMoney), 0.0);
    EXPECT_EQ(settings().get(keys::kNowExp), 0);
    // Kept.
    for (auto key : {keys::kTutorialStep1, keys::kTutorialStep2, keys::kTutorialStep3, keys::kTutorialStep4,
                     keys::kReviewCheck})
        EXPECT_TRUE(settings().get(key)) << key.name;
    EXPECT_EQ(settings().get(keys::kReviewCount), 4);
    EXPECT_EQ(settings().get(keys::kAdCount), 3);
    EXPECT_EQ(settings().get(keys::kOssanCreate), 1600000000);
    // The seconds and the stamp may stay, because with both bonus flags off the screen opens with
    // the button ready whatever they hold.
    EXPECT_EQ(settings().get(keys::kBonusLeft), 17.f);
    EXPECT_EQ(settings().get(keys::kBonusTime), 1650000000);
    wait(0.6f);
    EXPECT_EQ(sceneName(), "StoryScene");
    // The controller's own values must be cleared along with the settings, or the next save would
    // bring the old hearts and experience back.
    EXPECT_EQ(store().money, 0.0);
    EXPECT_EQ(store().nowExp, 0);
}

TEST_F(GameSceneTest, AReviewPromptDueInTheEndingIsAnsweredAboveIt) {
    saveKey(keys::kReviewFlag, true);
    saveKey(keys::kReviewCount, 5);
    open(14, 0, 1.0);
    wait(0.3f);
    ASSERT_NE(find("MsgboxLayer"), nullptr);
    ASSERT_NE(find("OsimaiLayer"), nullptr);
    // The tap reaches the dialog's button only if the dialog lies above the ending's layer, so the
    // saved answer also proves the order of the two.
    tap(find("dialog/btn_yes"));
    EXPECT_TRUE(settings().get(keys::kReviewCheck));
}

// --- content that cannot be shown does not hold the story up ---

TEST_F(GameSceneTest, APageThatCannotBeShownCountsAsRead) {
    // (A missing or unreadable TextLayer.csb gives way to its built-in copy: the page shows.)
    struct Case { const char* what; std::vector<std::string> folders; } cases[] = {
        {"a TextLayer.csb with nothing in it",
         {harness::fixturesDir() + "/game/bare_layouts", "res", "res/scene", "res/json"}},
        {"no btn_next", {harness::fixturesDir() + "/game/page_nobutton", "res", "res/scene", "res/json"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        OssanController::destroyInstance();
        resetDirector();
        // The story content comes first and the case's own layout folder is listed ahead of res,
        // which holds the regular layouts.
        std::vector<std::string> folders{harness::fixturesDir() + "/game/utf8"};
        folders.insert(folders.end(), c.folders.begin(), c.folders.end());
        useContent(harness::sourceDir(), folders);
        open(1, 36, 5.0);
        useStoryButton();
        useStoryButton();  // 42: page 1 is due
        EXPECT_EQ(openPage(), nullptr);
        EXPECT_TRUE(logs().contains("counted as read"));
        EXPECT_EQ(settings().get(keys::kStoryLastPage), 1);
        // 78 + 3 = 81 passes the 80 of page 2. The page number must move on even though page 1 was
        // not shown, or every later use would try page 1 again.
        store().nowExp = 78;
        useStoryButton();  // 81: page 2 is due next, not page 1 again
        EXPECT_EQ(settings().get(keys::kStoryLastPage), 2);
        store().nowExp = 318;
        saveKey(keys::kStoryLastPage, 7);
        useStoryButton();  // completes with a page due: the scene still advances
        // With no page to close, the completing use starts the transition directly; waiting for a
        // next button would leave the player stuck in the scene.
        EXPECT_EQ(sceneName(), "transition");
        EXPECT_EQ(settings().get(keys::kStoryScene), 2);
    }
}

TEST_F(GameSceneTest, WithoutStoryPagesEveryMainSceneStillCompletesAtItsRequirement) {
    struct Case { const char* what; std::vector<std::string> folders; } cases[] = {
        {"no story.json", {"res", "res/scene", "res/layer", "res/sound"}},
        {"empty story.json", {harness::fixturesDir() + "/game/empty", "res", "res/scene", "res/layer"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        OssanController::destroyInstance();
        resetDirector();
        useContent(harness::sourceDir(), c.folders);
        // 447 + 3 = 450 meets the requirement without passing it. The second use completes the
        // scene, and the two uses leave 1 of 3 hearts.
        open(3, 447, 3.0);
        useStoryButton();  // 450: the requirement, not past it
        EXPECT_EQ(sceneName(), "GameScene");
        useStoryButton();
        EXPECT_EQ(sceneName(), "transition");
        EXPECT_EQ(settings().get(keys::kStoryScene), 4);
        EXPECT_EQ(store().money, 1.0);
    }
}

TEST_F(GameSceneTest, HugeSavedMoneyShowsTheLargestCountAndStillSpends) {
    // 1e20 is far beyond an int, and converting it directly would be undefined, so the text stops
    // at the largest int. A double of that size cannot hold a difference of one either, so the
    // count looks the same after spending and only the experience shows that the use worked.
    open(1, 0, 1e20);
    EXPECT_EQ(text("btn_story/txt_suji"), "2147483647");
    useStoryButton();
    EXPECT_EQ(text("Panel_ui/txt_exp"), "3/320");
    EXPECT_EQ(text("btn_story/txt_suji"), "2147483647");
}

}  // namespace

