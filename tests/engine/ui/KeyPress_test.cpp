// Keys that press widgets: the back key reaches the topmost button bound to it that a tap could
// reach (so an open dialog's No wins over the screen's return button, and a modal panel keeps the
// go-on key from pressing a button under it), and listeners of nodes hear keys topmost first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "TouchPhase.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneReader.h"

using namespace engine;

namespace {

using harness::phaseName;

// Each button made here writes its name and touch phase into one shared list, so a test can
// compare both which button was pressed and in what order the phases came.
class KeyPressTest : public harness::EngineTest {
public:  // the case tables reach the fixture through a reference
    void SetUp() override {
        EngineTest::SetUp();
        freshScene();
    }

    // A running scene with a return button bound to the back key and a go-on button bound to go.
    void freshScene() {
        // Table tests call this once per case, so what the previous case recorded has to go. The
        // new scene is in place at once: tests press keys without stepping a frame first.
        events.clear();
        scene = Scene::create();
        director().replaceScene(scene);
        back = makeButton(scene, "btn_return", {320.f, 170.f}, {Key::Back});
        go = makeButton(scene, "btn_next", {320.f, 460.f}, {Key::Go});
    }

    // The listener copies the name but reaches the list through the fixture, so it must not be
    // called after the fixture is gone. The parent holds the button; the returned pointer is
    // borrowed.
    Button* makeButton(Node* parent, const std::string& name, Vec2 centre, std::vector<Key> keys) {
        Button* b = Button::create();
        b->setName(name);
        b->setContentSize({200.f, 90.f});
        b->setPosition(centre);
        b->setKeys(std::move(keys));
        b->addTouchEventListener([this, name](Ref*, TouchEventType t) { events.push_back(name + " " + phaseName(t)); });
        parent->addChild(b);
        return b;
    }

    // A full-screen dialog: a swallowing panel that takes touches, holding a No button on back.
    Layout* openDialog() {
        Layout* panel = Layout::create();
        panel->setContentSize(director().getDesignSize());
        panel->setTouchEnabled(true);
        // Order 10 puts the panel above the screen's buttons, which were added without an order.
        // The No button is the panel's child and so lies above the panel that swallows touches.
        scene->addChild(panel, 10);
        makeButton(panel, "btn_no", {420.f, 480.f}, {Key::Back});
        return panel;
    }

    // Borrowed pointers into the current scene. They are replaced by freshScene, so a pointer kept
    // from before it must not be used.
    Scene* scene = nullptr;
    Button* back = nullptr;
    Button* go = nullptr;
    std::vector<std::string> events;
};

TEST_F(KeyPressTest, EachKeyPressesItsButtonAsATapWould) {
    EXPECT_TRUE(director().keyPressed(Key::Back));
    EXPECT_EQ(events, (std::vector<std::string>{"btn_return began", "btn_return ended"}));
    events.clear();
    EXPECT_TRUE(director().keyPressed(Key::Go));
    EXPECT_EQ(events, (std::vector<std::string>{"btn_next began", "btn_next ended"}));
    // A key no widget wants is not handled, so the host may do something else with it.
    events.clear();
    // An empty list unbinds the button from its key while it stays visible and enabled.
    back->setKeys({});
    EXPECT_FALSE(director().keyPressed(Key::Back));
    EXPECT_TRUE(events.empty());
}

TEST_F(KeyPressTest, AButtonOutOfReachIsNotPressed) {
    // Each case changes a fresh scene and says whether the back key should still press the return
    // button, whose centre is (320, 170).
    struct Case {
        const char* name;
        std::function<void(KeyPressTest&)> arrange;
        bool pressed;
    } cases[] = {
        {"in reach", [](KeyPressTest&) {}, true},
        {"disabled", [](KeyPressTest& t) { t.back->setEnabled(false); }, false},
        {"touch switched off (a go-on button while a page is revealed)",
         [](KeyPressTest& t) { t.back->setTouchEnabled(false); }, false},
        {"hidden", [](KeyPressTest& t) { t.back->setVisible(false); }, false},
        {"inside a hidden panel",
         [](KeyPressTest& t) {
             Layout* panel = Layout::create();
             t.scene->addChild(panel);
             // Between leaving the scene and joining the panel nothing else holds the button, so
             // this reference keeps it alive.
             RefPtr<Button> keep(t.back);
             t.back->removeFromParent();
             panel->addChild(t.back);
             panel->setVisible(false);
         },
         false},
        {"under a swallowing panel that takes touches",
         [](KeyPressTest& t) {
             Layout* sheet = Layout::create();
             // Covers y 0 to 400 and with it the button's centre at 170, so a tap there would be
             // taken by the sheet.
             sheet->setContentSize({640.f, 400.f});
             sheet->setTouchEnabled(true);
             t.scene->addChild(sheet, 5);
         },
         false},
        {"under a panel that takes no touches (a dimming sheet)",
         [](KeyPressTest& t) {
             Layout* dim = Layout::create();
             // Covers the button as well, but touches were never enabled on it, so both a tap and
             // the key pass through.
             dim->setContentSize({640.f, 1136.f});
             t.scene->addChild(dim, 5);
         },
         true},
        {"beside a swallowing panel that does not cover its centre",
         [](KeyPressTest& t) {
             Layout* sheet = Layout::create();
             // Starts at y 320 and reaches 1136, while the button spans y 125 to 215. Taking
             // touches blocks a key only where the panel covers the button's centre.
             sheet->setPosition(0.f, 320.f);
             sheet->setContentSize({640.f, 816.f});
             sheet->setTouchEnabled(true);
             t.scene->addChild(sheet, 5);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding before the change keeps cases independent, as some of them move or disable
        // the return button.
        freshScene();
        c.arrange(*this);
        EXPECT_EQ(director().keyPressed(Key::Back), c.pressed);
        const std::vector<std::string> pressed = {"btn_return began", "btn_return ended"};
        // When nothing was pressed the list must be empty, not even holding a "began".
        EXPECT_EQ(events, c.pressed ? pressed : std::vector<std::string>());
    }
}

TEST_F(KeyPressTest, AnOpenDialogTakesBackAndKeepsGoFromTheScreenBelow) {
    Layout* dialog = openDialog();
    EXPECT_TRUE(director().keyPressed(Key::Back));
    // The go-on button at (320, 460) lies under the full-screen panel and the dialog binds nothing
    // to this key, so nobody handles it.
    EXPECT_FALSE(director().keyPressed(Key::Go));
    EXPECT_EQ(events, (std::vector<std::string>{"btn_no began", "btn_no ended"}));
    // Closed again, the screen's own buttons answer.
    dialog->removeFromParent();
    events.clear();
    EXPECT_TRUE(director().keyPressed(Key::Back));
    EXPECT_TRUE(director().keyPressed(Key::Go));
    EXPECT_EQ(events, (std::vector<std::string>{"btn_return began", "btn_return ended", "btn_next began", "btn_next ended"}));
}

TEST_F(KeyPressTest, TheTopmostOfTwoButtonsOnOneKeyTakesIt) {
    // Added after the return button under the same parent, so it is on top in drawing order. The
    // two don't overlap: topmost decides here, not covering.
    Button* close = makeButton(scene, "btn_close", {560.f, 1000.f}, {Key::Back});
    EXPECT_TRUE(director().keyPressed(Key::Back));
    EXPECT_EQ(events, (std::vector<std::string>{"btn_close began", "btn_close ended"}));
    events.clear();
    close->setVisible(false);  // the page closed: the return button is next
    EXPECT_TRUE(director().keyPressed(Key::Back));
    EXPECT_EQ(events, (std::vector<std::string>{"btn_return began", "btn_return ended"}));
}

TEST_F(KeyPressTest, NoKeyReachesEitherSceneDuringACrossFade) {
    Scene* next = Scene::create();
    makeButton(next, "btn_other", {320.f, 170.f}, {Key::Back});
    director().replaceScene(next, 0.5f);
    // Still inside the half-second fade. The wait below lasts the whole fade again and so surely
    // passes its end, after which the new scene's button answers.
    frames(5);
    EXPECT_FALSE(director().keyPressed(Key::Back));
    EXPECT_TRUE(events.empty());
    wait(0.5f);
    EXPECT_TRUE(director().keyPressed(Key::Back));
    EXPECT_EQ(events, (std::vector<std::string>{"btn_other began", "btn_other ended"}));
}

TEST_F(KeyPressTest, AHandlerMayRemoveItsButtonOrLeaveTheScene) {
    // Takes the place of the recording listener from makeButton: the expected list holds the bare
    // phases without the button's name.
    back->addTouchEventListener([this](Ref* sender, TouchEventType t) {
        events.push_back(phaseName(t));
        // The button is removed while its own press is still being delivered, so the key handling
        // must not depend on it staying in the scene.
        if (t == TouchEventType::ENDED) static_cast<Node*>(sender)->removeFromParent();
    });
    EXPECT_TRUE(director().keyPressed(Key::Back));
    frames(1);  // the button is released with the pool
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"}));
    EXPECT_FALSE(director().keyPressed(Key::Back));
    // Disabled by its own BEGAN, as a finger lifted at once: cancelled, not ended.
    go->addTouchEventListener([this](Ref* sender, TouchEventType t) {
        events.push_back(std::string("go ") + phaseName(t));
        if (t == TouchEventType::BEGAN) static_cast<Widget*>(sender)->setEnabled(false);
    });
    // The key still counts as handled although the press ended in a cancel, because the button
    // took its beginning.
    EXPECT_TRUE(director().keyPressed(Key::Go));
    EXPECT_EQ(events.back(), "go cancelled");
}

TEST_F(KeyPressTest, NodeListenersHearKeysTopmostFirstUntilOneHandlesIt) {
    // Buttons bound to a key would take it themselves, so both are unbound to leave only the node
    // listeners.
    back->setKeys({});
    go->setKeys({});
    std::vector<std::string> heard;
    auto listen = [&](Node* node, const std::string& name, bool handles) {
        KeyListener* l = KeyListener::create();
        // Name and result are copied, since the listener outlives this call. The list is held by
        // reference and has to outlive the listeners' use.
        l->onKeyPressed = [&heard, name, handles](Key) {
            heard.push_back(name);
            return handles;
        };
        director().getEventDispatcher().addKeyListener(l, node);
    };
    Node* low = Node::create();
    Node* high = Node::create();
    scene->addChild(low, 1);
    scene->addChild(high, 2);
    listen(low, "low", true);
    listen(high, "high", false);
    // The upper listener returns false, which passes the key on to the lower one. Its true ends
    // the round and becomes the result.
    EXPECT_TRUE(director().keyPressed(Key::Back));
    EXPECT_EQ(heard, (std::vector<std::string>{"high", "low"}));
    heard.clear();
    // A hidden node's listener is skipped although it is still registered, so after the other node
    // is removed nobody hears the key.
    high->setVisible(false);
    low->removeFromParent();
    frames(1);  // the removed node dies with its listener
    EXPECT_FALSE(director().keyPressed(Key::Back));
    EXPECT_TRUE(heard.empty());
}

TEST_F(KeyPressTest, SceneFilesBindKeysAndReportBadOnes) {
    useContent(dataDir(), {""});
    auto write = [&](const std::string& name, const std::string& text) {
        FILE* f = std::fopen((dataDir() + name).c_str(), "w");
        // ASSERT returns from this lambda only, not from the test; a file that could not be
        // written shows up again when the scene is loaded.
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    write("keys.csb", R"({"version": 1, "root": {"type": "Node", "name": "root", "children": [
        {"type": "Button", "name": "btn_no", "size": [10, 10], "keys": ["back"]},
        {"type": "Button", "name": "btn_next", "size": [10, 10], "keys": ["go", "back"]},
        {"type": "Button", "name": "btn_bad", "size": [10, 10], "keys": ["escape"]},
        {"type": "Button", "name": "btn_worse", "size": [10, 10], "keys": "back"}]}})");
    // The loaded tree is not added to a scene, so this reference is what keeps it alive during the
    // checks.
    RefPtr<Node> root(SceneReader::createNodeWithFile("keys.csb"));
    ASSERT_TRUE(root);
    // The result of the lookup is used without a check, so only names present in the file above
    // may be asked for.
    auto keysOf = [&](const char* name) { return findChild<Button>(root.get(), name)->getKeys(); };
    EXPECT_EQ(keysOf("btn_no"), (std::vector<Key>{Key::Back}));
    // Keys come back in the order the file lists them, not sorted.
    EXPECT_EQ(keysOf("btn_next"), (std::vector<Key>{Key::Go, Key::Back}));
    // An unknown key name and a value that is not an array are treated alike: the button still
    // loads, without keys, and the log names its path in the tree.
    EXPECT_TRUE(keysOf("btn_bad").empty());
    EXPECT_TRUE(keysOf("btn_worse").empty());
    EXPECT_TRUE(logs().contains("node \"root/btn_bad\": \"keys\" should be an array of \"back\" and \"go\"; ignored"));
    EXPECT_TRUE(logs().contains("node \"root/btn_worse\": \"keys\" should be"));
}

}  // namespace
