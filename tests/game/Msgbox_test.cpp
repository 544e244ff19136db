// The Yes/No dialog over a plain screen: a button below it that counts its presses shows what the
// backdrop lets through.
#include "Msgbox.h"

#include <gtest/gtest.h>

#include "GameHarness.h"
#include "SettingsKeys.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

using engine::Node;

// Holds one screen layer with a button underneath the dialogs; the counters record which callbacks
// ran and which touches got through.
class MsgboxTest : public harness::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::Scene* scene = engine::Scene::create();
        screen = engine::Layer::create();
        scene->addChild(screen);
        below = engine::Button::create();
        // Fills the 640 x 1136 canvas from its corner, so a touch that slips past a dialog
        // anywhere lands on this button.
        below->setContentSize({640, 1136});
        below->setAnchorPoint({0, 0});
        below->addTouchEventListener([this](engine::Ref*, engine::TouchEventType t) {
            if (t == engine::TouchEventType::ENDED) ++belowPresses;
        });
        screen->addChild(below);
        show(scene);
    }
    // The result tells whether a dialog was built; tests that expect one assert it before using
    // dialog().
    bool open(const std::string& text = "问题") {
        return Msgbox::getInstance()->openYesNoDialog(screen, text, [this] { yesCalls.push_back(dialogOpacity()); },
                                                      [this] { ++noCalls; });
    }
    Node* dialog() { return find("MsgboxLayer"); }
    // -1 stands for no dialog, which keeps it apart from 0, a dialog that has just been added and
    // is fully transparent.
    int dialogOpacity() { return dialog() ? dialog()->getOpacity() : -1; }
    void tapAt(engine::Vec2 p) {
        touchDown(p.x, p.y);
        touchUp(p.x, p.y);
    }

    engine::Layer* screen = nullptr;
    engine::Button* below = nullptr;
    int belowPresses = 0;
    std::vector<int> yesCalls;  // the dialog's opacity at each call
    int noCalls = 0;
};

TEST_F(MsgboxTest, OpensFadingInWithTheMessageAndOnlyYesAndNoInPlay) {
    ASSERT_TRUE(open("要写评论吗？"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->getParent(), screen);
    // The dialog is attached at once but starts transparent; the fade needs frames to run.
    EXPECT_EQ(dialogOpacity(), 0);
    auto* msg = dynamic_cast<engine::Text*>(find("dialog/msg"));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->getString(), "要写评论吗？");
    wait(0.3f);
    EXPECT_EQ(dialogOpacity(), 255);
    auto* ok = dynamic_cast<engine::Button*>(find("dialog/btn_ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isVisible());
    // The Yes/No form keeps btn_ok visible in the tree but transparent and untouchable, so its
    // state shows in opacity and touch, not in isVisible.
    EXPECT_EQ(ok->getOpacity(), 0);
    EXPECT_FALSE(ok->isTouchEnabled());
}

TEST_F(MsgboxTest, EachAnswerRunsItsCallbackOnceThenFadesOutAndGoes) {
    struct Case { const char* button; bool soundOff; int yes, no; const char* sound; } cases[] = {
        {"dialog/btn_yes", false, 1, 0, "effect res/ok.mp3"},
        {"dialog/btn_no", false, 0, 1, "effect res/ok.mp3"},
        {"dialog/btn_yes", true, 1, 0, nullptr},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.soundOff ? " se_off" : ""));
        yesCalls.clear();
        noCalls = 0;
        // Saved before the tap because this setting decides whether the answer plays its sound.
        saveKey(keys::kSoundOff, c.soundOff);
        ASSERT_TRUE(open());
        wait(0.3f);
        // Empties the record so that what follows holds just this answer's sound.
        takeSounds();
        tap(find(c.button));
        EXPECT_EQ(static_cast<int>(yesCalls.size()), c.yes);
        if (c.yes) {
            EXPECT_EQ(yesCalls[0], 255);  // still fully shown while the callback runs
        }
        EXPECT_EQ(noCalls, c.no);
        EXPECT_EQ(takeSounds(), c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});
        // A second tap, on either button, during the fade-out does nothing.
        frames(6);
        ASSERT_NE(dialog(), nullptr);
        tap(find("dialog/btn_yes"));
        tap(find("dialog/btn_no"));
        EXPECT_EQ(static_cast<int>(yesCalls.size()), c.yes);
        EXPECT_EQ(noCalls, c.no);
        EXPECT_TRUE(takeSounds().empty());
        wait(0.3f);
        EXPECT_EQ(dialog(), nullptr);
    }
    // Checked after all cases: taps on the dialog's buttons, also during the fade-out, must not
    // have fallen through.
    EXPECT_EQ(belowPresses, 0);
}

TEST_F(MsgboxTest, BackAnswersNoAndTheGoOnKeyNeverReachesBelow) {
    // Binds the button below to the same keys, so a key the dialog lets through would show up in
    // belowPresses.
    below->setKeys({engine::Key::Back, engine::Key::Go});
    ASSERT_TRUE(open());
    wait(0.3f);
    EXPECT_FALSE(director().keyPressed(engine::Key::Go));  // the dialog has no go-on button
    EXPECT_TRUE(director().keyPressed(engine::Key::Back));
    EXPECT_EQ(noCalls, 1);
    EXPECT_TRUE(yesCalls.empty());
    // The key still counts as handled, which keeps it from reaching the button below, but no
    // second answer is given.
    EXPECT_TRUE(director().keyPressed(engine::Key::Back));  // fading out: answered already
    EXPECT_EQ(noCalls, 1);
    EXPECT_EQ(belowPresses, 0);
    wait(0.3f);
    ASSERT_EQ(dialog(), nullptr);
    // Once the dialog is gone the screen's own bindings answer again.
    EXPECT_TRUE(director().keyPressed(engine::Key::Back));
    EXPECT_EQ(belowPresses, 1);
}

TEST_F(MsgboxTest, TouchesThatDoNotEndOnAButtonChangeNothingAndNeverReachBelow) {
    ASSERT_TRUE(open());
    wait(0.3f);
    // Begins on Yes, released outside it: cancelled.
    engine::Vec2 yes = centreOf(find("dialog/btn_yes"));
    touchDown(yes.x, yes.y);
    touchMove(20, 20);
    touchUp(20, 20);
    // On the transparent OK button, on the box and on the backdrop.
    tapAt(centreOf(find("dialog/btn_ok")));
    tapAt(centreOf(find("dialog")));
    tapAt({20, 1100});
    // Long enough for a fade-out to finish, had one of these touches wrongly started it.
    frames(30);
    EXPECT_TRUE(yesCalls.empty());
    EXPECT_EQ(noCalls, 0);
    EXPECT_EQ(dialogOpacity(), 255);
    EXPECT_EQ(belowPresses, 0);
    EXPECT_TRUE(takeSounds().empty());
}

TEST_F(MsgboxTest, AnAnswerDuringTheFadeInFadesOutFromThere) {
    ASSERT_TRUE(open());
    frames(9);  // half faded in
    tap(find("dialog/btn_no"));
    EXPECT_EQ(noCalls, 1);
    frames(3);
    // The fade-out starts from about 127, not 255. Fading in takes about 18 frames, so three
    // frames into an equally long fade from 255 the opacity would still be near 212.
    EXPECT_LT(dialogOpacity(), 128);
    wait(0.3f);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(MsgboxTest, StackedDialogsCloseEachOnItsOwnButtons) {
    ASSERT_TRUE(open("下面"));
    // Adds 10 instead of 1, so noCalls shows which of the two dialogs answered.
    ASSERT_TRUE(Msgbox::getInstance()->openYesNoDialog(screen, "上面", [] {}, [this] { noCalls += 10; }));
    wait(0.3f);
    // Three children are the button below and the two dialogs; the count drops by one as a dialog
    // closes.
    ASSERT_EQ(screen->getChildrenCount(), 3u);
    auto* upperMsg = dynamic_cast<engine::Text*>(find("dialog/msg"));
    EXPECT_EQ(upperMsg->getString(), "上面");  // the topmost is found first
    // This tap goes to the upper dialog; the same path reaches the lower one once the upper is
    // gone.
    tap(find("dialog/btn_no"));
    EXPECT_EQ(noCalls, 10);
    wait(0.3f);
    ASSERT_EQ(screen->getChildrenCount(), 2u);
    EXPECT_EQ(dynamic_cast<engine::Text*>(find("dialog/msg"))->getString(), "下面");
    tap(find("dialog/btn_yes"));
    EXPECT_EQ(yesCalls.size(), 1u);
    wait(0.3f);
    EXPECT_EQ(screen->getChildrenCount(), 1u);
    EXPECT_EQ(belowPresses, 0);
}

TEST_F(MsgboxTest, ADialogThatGoesWithItsParentNeverAnswers) {
    ASSERT_TRUE(open());
    wait(0.3f);
    // Detaches the layer with the dialog still open. The checks after it read just the counters,
    // since the layer may be gone once its parent lets go.
    screen->removeFromParent();
    frames(30);
    EXPECT_TRUE(yesCalls.empty());
    EXPECT_EQ(noCalls, 0);
}

TEST_F(MsgboxTest, ADialogThatCannotBeBuiltShowsNothingAndLeavesTheScreenUsable) {
    struct Case { const char* fixture; const char* logged; } cases[] = {
        {"bare_layouts", "has no \"Panel_bg\""},
        {"msgbox_nobutton", "has no \"btn_no\""},
        {"msgbox_nomsg", "has no \"msg\""},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.logged);
        // A fixture folder shadows the shipped dialog. (Without any, its built-in copy would be used.)
        std::vector<std::string> folders{"res", "res/scene", "res/json"};
        // Inserted at the front, since earlier folders win over later ones.
        if (*c.fixture) folders.insert(folders.begin(), harness::fixturesDir() + "/game/" + c.fixture);
        useContent(harness::sourceDir(), folders);
        logs().take();
        belowPresses = 0;
        EXPECT_FALSE(open());
        EXPECT_TRUE(logs().contains(c.logged));
        // Just the button below: a failed build must not leave a half-made dialog attached, whose
        // backdrop could swallow the tap that follows.
        EXPECT_EQ(screen->getChildrenCount(), 1u);
        tapAt({320, 600});
        EXPECT_EQ(belowPresses, 1);
        EXPECT_TRUE(yesCalls.empty());
        EXPECT_EQ(noCalls, 0);
    }
}

}  // namespace
