/*
 * Checks how SceneReader turns a JSON scene file into a node tree: a sound file property by
 * property, damaged ones by what is logged and what still gets built. The fixture points content
 * lookup at the ui fixtures, and tests that write their own files switch it to the data directory
 * first. Trees come from createNodeWithFile and are inspected through typed child lookups. Path
 * recording is static state of the reader, so the fixture resets it after each test. The table of
 * faults reuses one file name, so rewriting that file between cases is part of the check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/render/Label.h"
#include "engine/core/NodePath.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// The base set-up runs before the content directory is chosen, and the reader is put back before
// the base tears down. An override that drops the base call would break that pairing.
class SceneReaderTest : public harness::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        useContent(harness::fixturesDir() + "/ui", {""});
    }
    void TearDown() override {
        // Both the recording flag and the list of paths are reached through static functions, so
        // they outlive the fixture object. Left as they are, they would leak into whichever test
        // runs next.
        SceneReader::setRecordJsonPath(false);
        SceneReader::clearLoadedPaths();
        EngineTest::TearDown();
    }
};

// Reads one file that uses every kind of node and compares values that mostly differ from the
// defaults, so a property that is skipped shows up. Where a value is a default of the kind, the
// line says so. Each lookup is guarded by an ASSERT, which leaves the test before a null pointer
// is used.
TEST_F(SceneReaderTest, ReadsEveryPropertyOfEveryKind) {
    RefPtr<Node> root(SceneReader::createNodeWithFile("full.csb"));
    ASSERT_TRUE(root);
    // The reader's complaints carry the words "scene file", as the fault table below shows, so
    // their absence means the file was read without one.
    EXPECT_FALSE(logs().contains("scene file"));
    EXPECT_EQ(root->getName(), "Scene");
    EXPECT_EQ(root->getContentSize(), (Size{640.f, 1136.f}));
    EXPECT_EQ(root->getAnchorPoint(), (Vec2{0.f, 0.f}));
    ASSERT_EQ(root->getChildrenCount(), 4u);
    // Drawing order: z -1 first, then the file's order among equal z, then z 2.
    std::vector<std::string> order;
    for (Node* c : root->getChildren()) order.push_back(c->getName());
    EXPECT_EQ(order, (std::vector<std::string>{"img_natural", "spr", "Panel_bg", "Panel_ui"}));

    // findChild looks at direct children only, so the widgets inside the panel are looked up from
    // the panel and not from the root.
    auto* panel = findChild<Layout>(root.get(), "Panel_ui");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTag(), 7);
    EXPECT_EQ(panel->getPosition(), (Vec2{10.f, 20.f}));
    EXPECT_EQ(panel->getContentSize(), (Size{300.f, 400.f}));
    EXPECT_EQ(panel->getAnchorPoint(), (Vec2{0.f, 0.f}));
    EXPECT_TRUE(panel->hasBackgroundColor());
    EXPECT_EQ(panel->getBackgroundColor(), (Color3B{10, 20, 30}));
    EXPECT_EQ(panel->getBackgroundColorOpacity(), 128);
    EXPECT_TRUE(panel->isTouchEnabled());
    EXPECT_FALSE(panel->isSwallowTouches());
    EXPECT_EQ(panel->getLocalZOrder(), 2);
    EXPECT_EQ(panel->getOpacity(), 200);
    EXPECT_TRUE(panel->isCascadeOpacityEnabled());

    auto* ok = findChild<Button>(panel, "btn_ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getPosition(), (Vec2{150.f, 200.f}));
    EXPECT_EQ(ok->getContentSize(), (Size{40.f, 20.f}));  // from the normal picture
    EXPECT_NE(ok->getNormalTexture(), nullptr);
    EXPECT_NE(ok->getPressedTexture(), nullptr);
    EXPECT_NE(ok->getDisabledTexture(), nullptr);
    EXPECT_EQ(ok->getTitleText(), "好的");
    EXPECT_FLOAT_EQ(ok->getTitleFontSize(), 30.f);
    EXPECT_EQ(ok->getTitleColor(), (Color4B{1, 2, 3, 255}));
    // Enabled, bright and touch-enabled are separate flags: this button is disabled and not
    // bright, yet its touch flag keeps the default.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(ok->isBright());
    EXPECT_TRUE(ok->isTouchEnabled());  // a button's default
    EXPECT_TRUE(ok->isPressedActionEnabled());
    EXPECT_FLOAT_EQ(ok->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(ok->getScaleY(), 2.f);

    auto* plain = findChild<Button>(panel, "btn_plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getContentSize(), (Size{100.f, 50.f}));
    EXPECT_EQ(plain->getNormalTexture(), nullptr);
    EXPECT_EQ(plain->getNormalColor(), (Color4B{200, 100, 50, 255}));
    // The expected pressed colour is the normal one times 0.8 in each channel: 200 gives 160, 100
    // gives 80, 50 gives 40. The disabled colour follows no such ratio and has its own alpha of
    // 99.
    EXPECT_EQ(plain->getPressedColor(), (Color4B{160, 80, 40, 255}));
    EXPECT_EQ(plain->getDisabledColor(), (Color4B{9, 9, 9, 99}));
    EXPECT_FLOAT_EQ(plain->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(plain->getScaleY(), 0.8f);
    EXPECT_FALSE(plain->isTouchEnabled());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_TRUE(plain->isBright());
    EXPECT_FALSE(plain->isPressedActionEnabled());

    auto* msg = findChild<Text>(panel, "txt_msg");
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->getString(), "你好");
    EXPECT_FLOAT_EQ(msg->getFontSize(), 28.f);
    EXPECT_EQ(msg->getTextColor(), (Color4B{250, 240, 230, 200}));
    EXPECT_EQ(msg->getTextHorizontalAlignment(), TextHAlign::Center);
    EXPECT_EQ(msg->getTextVerticalAlignment(), TextVAlign::Bottom);
    EXPECT_EQ(msg->getTextAreaSize(), (Size{200.f, 80.f}));
    // The content size must agree with the text area, whatever room the two characters need by
    // themselves.
    EXPECT_EQ(msg->getContentSize(), (Size{200.f, 80.f}));
    EXPECT_EQ(msg->getAnchorPoint(), (Vec2{0.5f, 1.f}));
    EXPECT_FALSE(msg->isTouchEnabled());

    auto* img = findChild<ImageView>(panel, "img");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->getTextureFile(), "pic_a.png");
    EXPECT_EQ(img->getContentSize(), (Size{30.f, 40.f}));  // the file's size, not the picture's
    EXPECT_FALSE(img->isVisible());

    auto* natural = findChild<ImageView>(root.get(), "img_natural");
    ASSERT_NE(natural, nullptr);
    EXPECT_EQ(natural->getContentSize(), (Size{8.f, 6.f}));
    EXPECT_EQ(natural->getLocalZOrder(), -1);

    auto* spr = findChild<Sprite>(root.get(), "spr");
    ASSERT_NE(spr, nullptr);
    ASSERT_NE(spr->getTexture(), nullptr);
    EXPECT_EQ(spr->getContentSize(), (Size{16.f, 4.f}));
    EXPECT_EQ(spr->getColor(), (Color3B{100, 110, 120}));
    EXPECT_EQ(spr->getPosition(), (Vec2{5.f, 6.f}));
    EXPECT_EQ(spr->getAnchorPoint(), (Vec2{0.5f, 0.5f}));  // the kind's default stays

    auto* bg = findChild<Layout>(root.get(), "Panel_bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_NE(bg->getBackgroundImage(), nullptr);
    EXPECT_FALSE(bg->hasBackgroundColor());
    EXPECT_FALSE(bg->isTouchEnabled());  // a panel's default
    EXPECT_EQ(bg->getContentSize(), (Size{64.f, 16.f}));
}

// A loaded tree must stay out of touch handling until it joins the running scene. The listener
// counts the touches that get past the widgets, so the count goes to 1 for the touch before
// addChild and stays at 1 for the same touch after it.
TEST_F(SceneReaderTest, LoadedWidgetsTakeTouchesOnceInTheRunningScene) {
    Scene* scene = Scene::create();
    director().runWithScene(scene);
    int below = 0;
    TouchListener* l = TouchListener::create();
    // The comma operator counts the touch and then returns true, which claims it.
    l->onTouchBegan = [&](Touch*) { return ++below, true; };
    director().getEventDispatcher().addTouchListenerWithFixedPriority(l, 1);
    Node* dialog = SceneReader::createNodeWithFile("second.csb");
    ASSERT_NE(dialog, nullptr);
    touchDown(320.f, 568.f);  // loaded but not yet on the scene
    touchUp(320.f, 568.f);
    EXPECT_EQ(below, 1);
    scene->addChild(dialog);
    touchDown(320.f, 568.f);  // now the modal panel swallows it
    touchUp(320.f, 568.f);
    EXPECT_EQ(below, 1);
}

// Builds a scene file with the given number of nodes, each the only child of the one before. The
// first loop opens them and the second closes them, so nested(2) gives n0 holding n1, and n1 has
// an empty children array.
std::string nested(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "{\"type\":\"Node\",\"name\":\"n" + std::to_string(i) + "\",\"children\":[";
    for (int i = 0; i < levels; ++i) s += "]}";
    return "{\"version\":1,\"root\":" + s + "}";
}

// Counts the steps from a node down through first children to a leaf. A lone node and a null
// pointer both give 0, and the tree of nested(2) gives 1. The walk is a loop, so a very deep tree
// costs no stack here.
int depthOf(Node* n) {
    int d = 0;
    while (n && n->getChildrenCount() > 0) {
        n = n->getChildren().front();
        ++d;
    }
    return d;
}

// The list may name a picture more than once and its order is not part of the contract, so it is
// sorted and stripped of duplicates before comparing. std::unique only drops neighbours that are
// equal, which is why the sort comes first.
TEST_F(SceneReaderTest, PicturesOfAFileAreEveryImageAndButtonStateItNames) {
    std::vector<std::string> pictures = SceneReader::picturesOf("full.csb");
    std::sort(pictures.begin(), pictures.end());
    pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
    EXPECT_EQ(pictures, (std::vector<std::string>{"btn_disabled.png", "btn_normal.png", "btn_pressed.png",
                                                  "pic_a.png", "pic_b.png"}));
    EXPECT_TRUE(SceneReader::picturesOf("missing.csb").empty());
    EXPECT_FALSE(logs().contains("missing.csb")) << "the screen's own load says what is wrong";
}

// Runs one damaged or odd file per case. Each case states which log fragments must appear, whether
// a root comes back at all, and what the surviving tree looks like. The pattern throughout is that
// a fault costs the smallest part it touches, and only a file without a usable root gives null.
TEST_F(SceneReaderTest, EachFaultIsLoggedWithTheFileAndNodeAndTheRestIsBuilt) {
    useContent(dataDir(), {""});
    struct Case {
        const char* name;
        const char* content;  // null: no file at all
        // Fragments that must each occur somewhere in the log. Further log lines do not fail the
        // case, and an empty list checks nothing about the log.
        std::vector<std::string> logged;
        bool built;
        // May be null when there is nothing to inspect. An ASSERT inside it returns from the
        // lambda only, so the remaining cases still run.
        std::function<void(Node*)> check;
    } cases[] = {
        {"missing file", nullptr, {"scene file \"case.csb\": not found"}, false, nullptr},
        {"empty file", "", {"scene file \"case.csb\": not JSON"}, false, nullptr},
        {"not JSON at all", "<scene/>", {"scene file \"case.csb\": not JSON: line 1, column 1"}, false, nullptr},
        {"a stray comma", R"({"version": 1, "root": {"type": "Node", "name": "n",}, "x": [}})",
         {"scene file \"case.csb\": damaged at line 1, column 53: '}' where a member name should be; what stood there is left out"},
         true, [](Node* root) { EXPECT_EQ(root->getName(), "n"); }},
        {"cut short: what was read is kept",
         R"({"version": 1, "root": {"type": "Node", "name": "Scene", "children": [
              {"type": "Text", "name": "txt_a", "text": "甲"},
              {"type": "Text", "name": "txt_b", "tex)",
         {"damaged at line 3, column 53: the text ends inside a string"}, true,
         [](Node* root) {
             // The text breaks off inside a member name of the second child, after its name was
             // read. That child must still be there, so an unfinished object is kept with the
             // members it has.
             ASSERT_EQ(root->getChildrenCount(), 2u);
             auto* a = findChild<Text>(root, "txt_a");
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->getString(), "甲");
             EXPECT_NE(findChild<Text>(root, "txt_b"), nullptr);
         }},
        {"one changed byte is read as what it was",
         "{\"version\": 1, \"root\": {\"type\": \"Node\", \"name\": \"Scene\", \"children\": [\n"
         "  {\"type\": \"Text\",\n   \"name\": \"txt_a&, \"position\": [1, 2],\n   \"text\": \"x\"},\n"
         "  {\"type\": \"Text\", \"name\": \"txt_b\"}]}}",
         {"scene file \"case.csb\": damaged at line 3, column 18: '&' read as '\"'"}, true,
         [](Node* root) {
             // Reading '&' as the closing quote mends the whole line, so the name, the position
             // after it and the text on the next line all survive. Without the mend, the string
             // would run on to the next quote and swallow the position.
             ASSERT_EQ(root->getChildrenCount(), 2u);
             auto* a = findChild<Text>(root, "txt_a");
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->getPosition(), (Vec2{1.f, 2.f}));
             EXPECT_EQ(a->getString(), "x");
         }},
        {"damage no single mark mends costs what it hit, not the neighbours",
         R"({"version": 1, "root": {"type": "Node", "name": "Scene", "children": [
              {"type": "Text", "name": "txt_a"},
              {"type": "Button", "name": "btn_b" "position": [1, 2], "size": [30, 40]},
              {"type": "Text", "name": "txt_c", "position": [5, 6}},
              {"type": "Text", "name": "txt_d" "text": "x"}, "not a node",
              {"type": "Text", "name": "txt_e"}]}})",
         {"damaged at line 3, column 50: '\"' where ',' or '}' should be", "damaged at line 4, column 66: '}' where ',' or ']'",
          "damaged at line 5, column 48"},
         true,
         [](Node* root) {
             // The array has six entries and five become nodes: the bare string "not a node" is no
             // object and is dropped, while the four nodes around it and the damaged button stay.
             ASSERT_EQ(root->getChildrenCount(), 5u);
             auto* b = findChild<Button>(root, "btn_b");
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->getPosition(), (Vec2{0.f, 0.f}));  // lost with the damage
             // Here the array is closed by '}' instead of ']', but both numbers were already read,
             // so the position is kept.
             auto* c = findChild<Text>(root, "txt_c");
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->getPosition(), (Vec2{5.f, 6.f}));
             EXPECT_NE(findChild<Text>(root, "txt_d"), nullptr);
             EXPECT_NE(findChild<Text>(root, "txt_e"), nullptr);
         }},
        {"bytes that are not UTF-8 stay in the text",
         "{\"version\": 1, \"root\": {\"type\": \"Text\", \"name\": \"txt\", \"text\": \"a\xff\xfe" "b\"}}", {}, true,
         [](Node* root) { EXPECT_EQ(dynamic_cast<Text*>(root)->getString(), "a\xff\xfe" "b"); }},
        {"a version that is not UTF-8 is still shown",
         "{\"version\": \"\xff\", \"root\": {\"type\": \"Node\"}}", {"is not 1; read as version 1"}, true, nullptr},
        {"top level not an object", "[1, 2]", {"scene file \"case.csb\": the top level should be an object"}, false, nullptr},
        {"no root", R"({"version": 1})", {"scene file \"case.csb\": no \"root\" node"}, false, nullptr},
        {"root not an object", R"({"version": 1, "root": 3})", {"node \"root\": not an object"}, false, nullptr},
        {"unknown root type", R"({"version": 1, "root": {"type": "Particle", "name": "fx"}})",
         {"node \"fx\": unknown type \"Particle\""}, false, nullptr},
        {"unknown type skips its subtree",
         R"({"version": 1, "root": {"type": "Node", "children": [
              {"type": "Buton", "name": "btn_typo", "children": [{"type": "Text", "name": "txt_inside"}]},
              {"type": "Text", "name": "txt_kept"}]}})",
         {"scene file \"case.csb\": node \"root/btn_typo\": unknown type \"Buton\"; left out with its children"}, true,
         [](Node* root) {
             // The misspelt type takes its child with it: txt_inside must not move up to the root.
             // The root has no name in this file, so the logged path starts with "root" instead.
             EXPECT_EQ(root->getChildrenCount(), 1u);
             EXPECT_NE(findChild<Text>(root, "txt_kept"), nullptr);
             EXPECT_EQ(findNodeByPath(root, "txt_inside"), nullptr);
         }},
        {"children without a type or not objects",
         R"({"version": 1, "root": {"type": "Node", "name": "Scene", "children": [
              42, {"name": "nameless"}, {"type": "Node", "name": "ok"}]}})",
         {"node \"Scene/#0\": not an object", "node \"Scene/nameless\": no \"type\" string"}, true,
         [](Node* root) {
             // Of three entries only the last is a typed object. An entry that is no object has no
             // name to report, so the log gives its index, #0, and the typeless one is reported by
             // its name.
             ASSERT_EQ(root->getChildrenCount(), 1u);
             EXPECT_EQ(root->getChildren().front()->getName(), "ok");
         }},
        {"wrongly typed properties keep the defaults",
         R"({"version": 1, "root": {"type": "Panel", "name": "Panel_x", "position": "10,20", "opacity": 300,
              "visible": "yes", "scale": [1], "tag": 1.5, "color": [1, 2], "size": [-1, 3], "touchEnabled": 1,
              "anchor": [0.5, null], "zOrder": "top", "children": {}}})",
         {"node \"Panel_x\": \"position\" should be [x, y]", "\"opacity\" should be a whole number 0-255",
          "\"visible\" should be true or false", "\"scale\" should be", "\"tag\" should be a whole number",
          "\"color\" should be [r, g, b]", "\"size\" should be [w, h]", "\"touchEnabled\" should be true or false",
          "\"anchor\" should be", "\"zOrder\" should be", "\"children\" should be an array"},
         true,
         [](Node* root) {
             // A value of the wrong shape is refused as a whole, not used in part. Size [-1, 3]
             // leaves the height at 0 rather than 3, anchor [0.5, null] leaves x at 0, and tag 1.5
             // gives -1 rather than 1. The number 1 does not count as true for touchEnabled.
             auto* p = dynamic_cast<Layout*>(root);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->getPosition(), (Vec2{0.f, 0.f}));
             EXPECT_EQ(p->getOpacity(), 255);
             EXPECT_TRUE(p->isVisible());
             EXPECT_FLOAT_EQ(p->getScale(), 1.f);
             EXPECT_EQ(p->getTag(), -1);
             EXPECT_FALSE(p->hasBackgroundColor());
             EXPECT_EQ(p->getContentSize(), (Size{0.f, 0.f}));
             EXPECT_FALSE(p->isTouchEnabled());
             EXPECT_EQ(p->getAnchorPoint(), (Vec2{0.f, 0.f}));
             EXPECT_EQ(p->getLocalZOrder(), 0);
         }},
        {"wrongly typed widget content",
         R"({"version": 1, "root": {"type": "Text", "name": "txt", "text": 5, "fontSize": -3, "hAlign": "middle"}})",
         {"node \"txt\": \"text\" should be a string", "\"fontSize\" should be a number above 0",
          "\"hAlign\" should be \"left\", \"center\" or \"right\""},
         true,
         [](Node* root) {
             // The number 5 is not turned into the string "5"; the text stays empty and the size
             // and alignment keep their defaults.
             auto* t = dynamic_cast<Text*>(root);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->getString(), "");
             EXPECT_FLOAT_EQ(t->getFontSize(), 24.f);
             EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlign::Left);
         }},
        {"unknown properties are named",
         R"({"version": 1, "root": {"type": "Sprite", "name": "spr", "postion": [1, 2], "text": "x"}})",
         {"node \"spr\": \"postion\" is not a property of a Sprite", "\"text\" is not a property of a Sprite"}, true,
         nullptr},
        {"missing picture", R"({"version": 1, "root": {"type": "ImageView", "name": "img", "image": "gone.png"}})",
         {"node \"img\": image \"gone.png\" not found"}, true,
         [](Node* root) { EXPECT_EQ(dynamic_cast<ImageView*>(root)->getTexture(), nullptr); }},
        {"other version", R"({"version": 2, "root": {"type": "Node", "name": "n"}})",
         {"version 2 is not 1; read as version 1"}, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken at the start of each case so that a line logged by an earlier case cannot satisfy
        // this one.
        logs().take();
        std::string path = dataDir() + "case.csb";
        // All cases share one path. The removal matters for a case with null content, which needs
        // the file to be absent, while empty content creates a file of zero bytes.
        std::remove(path.c_str());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the reader opens it.
        if (c.content) std::ofstream(path) << c.content;
        RefPtr<Node> root(SceneReader::createNodeWithFile("case.csb"));
        EXPECT_EQ(static_cast<bool>(root), c.built);
        for (const auto& needle : c.logged) EXPECT_TRUE(logs().contains(needle)) << "no log line with: " << needle;
        if (root && c.check) c.check(root.get());
    }
}

// Layouts read again are not parsed again, but a file changed during the run is read as it is now,
// also when it changes back.
TEST_F(SceneReaderTest, AFileChangedDuringTheRunIsBuiltFromItsNewText) {
    useContent(dataDir(), {""});
    // Rewrites the same file with a root of the given name, loads it and returns the name the
    // built root has. A failed load gives "(none)", so the comparison fails instead of
    // dereferencing null.
    auto layout = [&](const char* name) {
        std::ofstream(dataDir() + "changing.csb", std::ios::trunc)
            << R"({ "version": 1, "root": { "type": "Node", "name": ")" << name << R"(" } })";
        RefPtr<Node> n = SceneReader::createNodeWithFile("changing.csb");
        return n ? n->getName() : std::string("(none)");
    };
    // The sequence covers a repeat of unchanged text, a change, and a change back to text seen
    // before. A reader that held on to either older tree would return the wrong name at "second"
    // or at the last "first".
    for (const char* name : {"first", "first", "second", "first"}) EXPECT_EQ(layout(name), name);
    // Column 3 is the 'b' after the brace and the space. Nothing usable remains after it, so the
    // missing root is logged as well and no node is returned.
    std::ofstream(dataDir() + "changing.csb", std::ios::trunc) << "{ broken";
    EXPECT_EQ(SceneReader::createNodeWithFile("changing.csb"), nullptr);
    // Read afresh: the damage of the new text is what is reported.
    EXPECT_TRUE(logs().contains("damaged at line 1, column 3"));
    EXPECT_TRUE(logs().contains("no \"root\" node"));
}

// With 5000 nested nodes, the tree must stop at 64 steps below the root and the cut must be
// logged. The root itself counts as step 0 in depthOf, so 65 nodes are built.
TEST_F(SceneReaderTest, TooDeepATreeIsCutOffNotRecursedWithoutEnd) {
    useContent(dataDir(), {""});
    std::ofstream(dataDir() + "deep.csb") << nested(5000);
    RefPtr<Node> root(SceneReader::createNodeWithFile("deep.csb"));
    ASSERT_TRUE(root);
    EXPECT_TRUE(logs().contains("nested deeper than 64 levels"));
    EXPECT_EQ(depthOf(root.get()), 64);
}

// Recording starts off, is switched on for three loads, and is switched off again. Only the loads
// in between that find their file may be listed.
TEST_F(SceneReaderTest, RecordsThePathsOfLoadedFilesOnlyWhileAsked) {
    SceneReader::clearLoadedPaths();
    RefPtr<Node> a(SceneReader::createNodeWithFile("second.csb"));
    EXPECT_TRUE(SceneReader::loadedPaths().empty());

    // second.csb was already loaded once before this point. It must still be listed when loaded
    // again below, so an earlier load does not hide a later one.
    SceneReader::setRecordJsonPath(true);
    EXPECT_TRUE(SceneReader::isRecordJsonPath());
    RefPtr<Node> b(SceneReader::createNodeWithFile("full.csb"));
    RefPtr<Node> c(SceneReader::createNodeWithFile("absent.csb"));
    RefPtr<Node> d(SceneReader::createNodeWithFile("second.csb"));
    auto* files = FileUtils::getInstance();
    // The list holds full paths in loading order, and absent.csb leaves no entry.
    EXPECT_EQ(SceneReader::loadedPaths(),
              (std::vector<std::string>{files->fullPathForFilename("full.csb"), files->fullPathForFilename("second.csb")}));

    // Switching off stops new entries but keeps the old ones, so the size stays 2 after one more
    // load.
    SceneReader::setRecordJsonPath(false);
    RefPtr<Node> e(SceneReader::createNodeWithFile("full.csb"));
    EXPECT_EQ(SceneReader::loadedPaths().size(), 2u);
}

}  // namespace
