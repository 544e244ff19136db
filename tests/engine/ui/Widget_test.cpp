/*
 * Drives simulated touches at widgets and compares the exact sequence of events they report.
 * Buttons made by the fixture write their name and the phase into a shared list, and a listener
 * behind the scene graph adds an entry for each touch that gets past the widgets. That one list
 * therefore shows who heard a touch, in what order, and whether it was swallowed. Tables of cases
 * rebuild the scene or reset the button between entries, because one case's state would otherwise
 * carry over. The last test checks the typed child lookup without any touches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "TouchPhase.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

using harness::phaseName;

// A scene with a 100 x 40 button whose box spans (100, 100) to (200, 140) in world points, and a
// fixed-priority listener behind the scene graph that records which touches reach it.
class WidgetTouchTest : public harness::EngineTest {
public:  // the case tables reach the fixture through a reference
    // The listener is registered once and stays for the whole test, while freshScene may replace
    // the scene many times.
    void SetUp() override {
        EngineTest::SetUp();
        freshScene();
        behind = TouchListener::create();
        behind->onTouchBegan = [this](Touch*) {
            events.push_back("behind");
            return true;
        };
        director().getEventDispatcher().addTouchListenerWithFixedPriority(behind, 1);
    }

    // A new running scene holding only the button; the old scene and its widgets are released.
    void freshScene() {
        keep.reset();
        events.clear();
        scene = Scene::create();
        director().replaceScene(scene);
        button = makeButton(scene, "btn_a", {150.f, 120.f});
    }

    // Returns a button owned by its parent. The listener keeps its own copy of the name, since the
    // parameter may refer to a temporary string that is gone by the time a touch arrives.
    Button* makeButton(Node* parent, const std::string& name, Vec2 centre) {
        Button* b = Button::create();
        b->setName(name);
        b->setContentSize({100.f, 40.f});
        b->setPosition(centre);
        b->addTouchEventListener([this, name](Ref* sender, TouchEventType t) {
            EXPECT_EQ(static_cast<Node*>(sender)->getName(), name);
            events.push_back(name + " " + phaseName(t));
        });
        parent->addChild(b);
        return b;
    }

    Scene* scene = nullptr;
    Button* button = nullptr;
    TouchListener* behind = nullptr;  // kept by the dispatcher
    RefPtr<Node> keep;                 // a tree kept off the running scene
    std::vector<std::string> events;
};

// One action of a scripted touch. The position is in world points and is ignored for Disable.
struct Step {
    enum Op { Down, Move, Up, Cancel, Disable } op;
    Vec2 at;
};

TEST_F(WidgetTouchTest, ButtonReportsPhasesByWhereTheTouchEnds) {
    // The button's box ends at x = 200 and y = 140. So in2 is still inside near the lower left
    // corner, out lies above it, and edge lies exactly on the right border, which counts as
    // outside.
    const Vec2 in{150.f, 120.f}, in2{110.f, 105.f}, out{150.f, 300.f}, edge{200.f, 120.f};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    } cases[] = {
        {"tap inside", {{Step::Down, in}, {Step::Up, in}}, {"btn_a began", "btn_a ended"}},
        {"slide within", {{Step::Down, in}, {Step::Move, in2}, {Step::Up, in2}},
         {"btn_a began", "btn_a moved", "btn_a ended"}},
        {"released outside", {{Step::Down, in}, {Step::Move, out}, {Step::Up, out}},
         {"btn_a began", "btn_a moved", "btn_a cancelled"}},
        {"out and back in", {{Step::Down, in}, {Step::Move, out}, {Step::Move, in}, {Step::Up, in}},
         {"btn_a began", "btn_a moved", "btn_a moved", "btn_a ended"}},
        {"released on the open right edge", {{Step::Down, in}, {Step::Up, edge}}, {"btn_a began", "btn_a cancelled"}},
        {"cancelled by the system", {{Step::Down, in}, {Step::Cancel, in}}, {"btn_a began", "btn_a cancelled"}},
        {"disabled while held", {{Step::Down, in}, {Step::Disable, {}}, {Step::Up, in}},
         {"btn_a began", "btn_a cancelled"}},
        {"began outside", {{Step::Down, out}, {Step::Move, in}, {Step::Up, in}}, {"behind"}},
    };
    // The touch belongs to whoever claimed it at the start: sliding out and back still ends in
    // "ended", while a touch begun outside never reaches the button, even when it is lifted on it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One case leaves the button disabled, and the cases share one button, so it is switched
        // on again here.
        button->setEnabled(true);
        events.clear();
        for (const auto& s : c.steps) {
            switch (s.op) {
                case Step::Down: touchDown(s.at.x, s.at.y); break;
                case Step::Move: touchMove(s.at.x, s.at.y); break;
                case Step::Up: touchUp(s.at.x, s.at.y); break;
                case Step::Cancel: director().touchCancelled(0, s.at); break;
                // Must lead to exactly one "cancelled"; the finger going up afterwards adds
                // nothing.
                case Step::Disable: button->setEnabled(false); break;
            }
        }
        EXPECT_EQ(events, c.expected);
        EXPECT_FALSE(button->isHighlighted());
    }
}

TEST_F(WidgetTouchTest, HighlightFollowsTheFingerWhileHeld) {
    touchDown(150.f, 120.f);
    EXPECT_TRUE(button->isHighlighted());
    touchMove(150.f, 300.f);
    EXPECT_FALSE(button->isHighlighted());
    touchMove(120.f, 130.f);
    EXPECT_TRUE(button->isHighlighted());
    touchUp(120.f, 130.f);
    EXPECT_FALSE(button->isHighlighted());
    // The starting point stays as it was at touch down; the moves in between do not change it.
    EXPECT_EQ(button->getTouchBeganPosition(), (Vec2{150.f, 120.f}));
    EXPECT_EQ(button->getTouchEndPosition(), (Vec2{120.f, 130.f}));
}

// Each case puts the button out of play in one way; the touch must then pass to the listener behind.
TEST_F(WidgetTouchTest, WidgetsOutOfPlayLeaveTheTouchUnclaimed) {
    struct Case {
        const char* name;
        std::function<void(WidgetTouchTest&)> arrange;
    } cases[] = {
        {"disabled", [](WidgetTouchTest& t) { t.button->setEnabled(false); }},
        {"touch switched off", [](WidgetTouchTest& t) { t.button->setTouchEnabled(false); }},
        {"hidden itself", [](WidgetTouchTest& t) { t.button->setVisible(false); }},
        {"inside a hidden parent",
         [](WidgetTouchTest& t) {
             Node* holder = Node::create();
             t.scene->addChild(holder);
             // The parent's reference goes away with the removal, so the button is retained until
             // the new parent holds it. Its own visible flag stays on, which means the hidden
             // ancestor alone must keep the touch away.
             t.button->retain();
             t.button->removeFromParentAndCleanup(false);
             holder->addChild(t.button);
             t.button->release();
             holder->setVisible(false);
         }},
        {"inside a disabled panel",
         [](WidgetTouchTest& t) {
             Layout* panel = Layout::create();
             // Only the panel is disabled. The button's own flag is untouched, so the state of the
             // ancestors has to count.
             panel->setEnabled(false);
             t.scene->addChild(panel);
             t.button->retain();
             t.button->removeFromParentAndCleanup(false);
             panel->addChild(t.button);
             t.button->release();
         }},
        {"not in the running scene",
         [](WidgetTouchTest& t) {
             t.button->retain();
             t.button->removeFromParentAndCleanup(false);
             Scene* elsewhere = Scene::create();
             elsewhere->addChild(t.button);  // a scene never run
             t.button->release();
             // Keeps the scene that never runs, and the button in it, alive during the touch. The
             // touch then misses because the scene is not running and not because the button is
             // gone.
             t.keep = elsewhere;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScene();
        c.arrange(*this);
        touchDown(150.f, 120.f);
        touchUp(150.f, 120.f);
        EXPECT_EQ(events, (std::vector<std::string>{"behind"}));
    }
}

// Both widgets cover the same box as the button and were added later, so they lie above it. With
// touch off they must be passed over, and the button gets the tap.
TEST_F(WidgetTouchTest, TextAndImageTakeNoTouchUnlessSwitchedOn) {
    Text* text = Text::create("");
    text->setTextAreaSize({100.f, 40.f});
    text->setPosition(150.f, 120.f);
    scene->addChild(text);
    ImageView* image = ImageView::create();
    image->ignoreContentAdaptWithSize(false);
    image->setContentSize({100.f, 40.f});
    image->setPosition(150.f, 120.f);
    scene->addChild(image);
    EXPECT_FALSE(text->isTouchEnabled());
    EXPECT_FALSE(image->isTouchEnabled());
    touchDown(150.f, 120.f);
    touchUp(150.f, 120.f);
    EXPECT_EQ(events, (std::vector<std::string>{"btn_a began", "btn_a ended"}));

    events.clear();
    // The image above the text still has touch off and does not get in the way. The text has no
    // listener of its own, yet it swallows the touch, so neither the button nor the listener
    // behind records anything.
    text->setTouchEnabled(true);  // on top of the button, swallowing by default
    touchDown(150.f, 120.f);
    touchUp(150.f, 120.f);
    EXPECT_TRUE(events.empty());
}

TEST_F(WidgetTouchTest, SwallowingDecidesWhoBelowHearsTheTouch) {
    struct Case {
        const char* name;
        bool buttonSwallows;
        bool panelOnTop;
        bool panelSwallows;
        std::vector<std::string> expected;
    } cases[] = {
        {"swallowing button hides it from below", true, false, false, {"btn_a began", "btn_a ended"}},
        {"non-swallowing button lets it pass", false, false, false, {"btn_a began", "behind", "btn_a ended"}},
        {"non-swallowing panel over the button", true, true, false, {"panel began", "btn_a began", "panel ended", "btn_a ended"}},
        {"swallowing full-screen panel is modal", true, true, true, {"panel began", "panel ended"}},
    };
    // Each phase goes through the claiming widgets from top to bottom before the next phase comes.
    // The listener behind records only the start of a touch, so it appears once, between the
    // button's "began" and "ended".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScene();
        button->setSwallowTouches(c.buttonSwallows);
        if (c.panelOnTop) {
            Layout* panel = Layout::create();
            panel->setContentSize(director().getDesignSize());
            panel->setTouchEnabled(true);
            panel->setSwallowTouches(c.panelSwallows);
            panel->addTouchEventListener([this](Ref*, TouchEventType t) { events.push_back(std::string("panel ") + phaseName(t)); });
            // The order 5 puts the panel above the button.
            scene->addChild(panel, 5);
        }
        touchDown(150.f, 120.f);
        touchUp(150.f, 120.f);
        EXPECT_EQ(events, c.expected);
    }
}

// While the fade runs, the touch must not reach either button or even the listener behind. Once it
// is over, the new scene's button works normally.
TEST_F(WidgetTouchTest, NoTouchReachesEitherSceneDuringACrossFade) {
    Scene* next = Scene::create();
    Button* nextButton = makeButton(next, "btn_b", {150.f, 120.f});
    director().replaceScene(next, 0.5f);
    frames(10);
    touchDown(150.f, 120.f);
    touchUp(150.f, 120.f);
    EXPECT_TRUE(events.empty());
    wait(0.5f);
    ASSERT_EQ(director().getRunningScene(), next);
    tap(nextButton);
    EXPECT_EQ(events, (std::vector<std::string>{"btn_b began", "btn_b ended"}));
}

// This listener takes the place of the one from makeButton, so the entries carry no button name.
// It removes the button first and records afterwards, which requires the button and its callback
// to outlive the removal until the call returns.
TEST_F(WidgetTouchTest, CallbackMayRemoveTheButtonItIsReportedFor) {
    button->addTouchEventListener([this](Ref* sender, TouchEventType t) {
        if (t == TouchEventType::ENDED) static_cast<Node*>(sender)->removeFromParent();
        events.push_back(phaseName(t));
    });
    tap(button);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(scene->getChildByName("btn_a"), nullptr);
    // From here on the button pointer must not be used. The same spot is touched by coordinates,
    // and the touch now falls through to the listener behind.
    frames(1);
    touchDown(150.f, 120.f);
    touchUp(150.f, 120.f);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended", "behind"}));
}

TEST(FindChild, ReturnsTheDirectChildOnlyWhenItHasTheAskedType) {
    RefPtr<Node> root(Node::create());
    Button* b = Button::create();
    b->setName("btn");
    root->addChild(b);
    Node* holder = Node::create();
    holder->setName("holder");
    root->addChild(holder);
    Text* deep = Text::create("x");
    deep->setName("deep");
    holder->addChild(deep);

    EXPECT_EQ(findChild<Button>(root.get(), "btn"), b);
    // A base class of the child's real type is accepted as well, while an unrelated type gives
    // null even though the name matches.
    EXPECT_EQ(findChild<Widget>(root.get(), "btn"), b);
    EXPECT_EQ(findChild<Text>(root.get(), "btn"), nullptr);
    EXPECT_EQ(findChild<Text>(root.get(), "deep"), nullptr);  // not a direct child
    EXPECT_EQ(findChild<Text>(holder, "deep"), deep);
    // A null parent gives null, so lookups can be chained without a check in between.
    EXPECT_EQ(findChild<Button>(nullptr, "btn"), nullptr);
    EXPECT_EQ(findChild<Node>(root.get(), "nothing"), nullptr);
}

}  // namespace
