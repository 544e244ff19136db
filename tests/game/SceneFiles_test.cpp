// The shipped scene files against the widgets their screens look up: each loads without a fault
// and holds every name, of the kind the screen expects, where the screen looks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "engine/render/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"

namespace {

using engine::Node;

enum class Kind { Node, Panel, Button, Text, Image };

struct Widget {
    std::vector<std::string> chain;  // direct-child names from the file's root
    Kind kind;
};

struct SceneFile {
    const char* file;
    std::vector<Widget> widgets;
};

bool isKind(Node* n, Kind k) {
    switch (k) {
        case Kind::Node: return n != nullptr;
        case Kind::Panel: return dynamic_cast<engine::Layout*>(n) != nullptr;
        case Kind::Button: return dynamic_cast<engine::Button*>(n) != nullptr;
        case Kind::Text: return dynamic_cast<engine::Text*>(n) != nullptr;
        case Kind::Image: return dynamic_cast<engine::ImageView*>(n) != nullptr;
    }
    return false;
}

const std::vector<SceneFile>& shippedFiles() {
    static const std::vector<SceneFile> files = {
        {"LogoScene.csb", {}},
        {"GameScene.csb",
         {{{"Panel_bg"}, Kind::Panel},
          {{"Panel_bg", "img"}, Kind::Image},
          {{"Panel_bg", "txt_subtitle"}, Kind::Text},
          {{"Panel_ui"}, Kind::Panel},
          {{"Panel_ui", "btn_story"}, Kind::Button},
          {{"Panel_ui", "btn_story", "txt_suji"}, Kind::Text},
          {{"Panel_ui", "btn_get"}, Kind::Button},
          {{"Panel_ui", "btn_history"}, Kind::Button},
          {{"Panel_ui", "btn_tweet"}, Kind::Button},
          {{"Panel_ui", "btn_2bai"}, Kind::Button},
          {{"Panel_ui", "btn_2bai", "Panel_normal"}, Kind::Node},
          {{"Panel_ui", "btn_2bai", "Panel_tyu"}, Kind::Node},
          {{"Panel_ui", "btn_2bai", "Panel_tyu", "txt_time"}, Kind::Text},
          {{"Panel_ui", "btn_2bai", "Panel_last"}, Kind::Node},
          {{"Panel_ui", "btn_2bai", "Panel_last", "txt_time"}, Kind::Text},
          {{"Panel_ui", "bar_max"}, Kind::Node},
          {{"Panel_ui", "txt_exp"}, Kind::Text},
          {{"Panel_ui", "yajirusi_1"}, Kind::Node},
          {{"Panel_ui", "yajirusi_2"}, Kind::Node}}},
        {"TextLayer.csb",
         {{{"Panel_ui"}, Kind::Panel}, {{"Panel_ui", "btn_next"}, Kind::Button}, {{"Panel_ui", "txt_msg"}, Kind::Text}}},
        {"GetScene.csb",
         {{{"Panel_bg"}, Kind::Panel},
          {{"Panel_user"}, Kind::Panel},
          {{"Panel_ui"}, Kind::Panel},
          {{"Panel_ui", "btn_return"}, Kind::Button},
          {{"Panel_ui", "txt_suji"}, Kind::Text},
          {{"Panel_ui", "yajirusi_1"}, Kind::Node}}},
        {"StoryScene.csb",
         {{{"Panel_ui"}, Kind::Panel}, {{"Panel_ui", "txt_msg"}, Kind::Text}, {{"Panel_ui", "btn"}, Kind::Button}}},
        {"EndingLayer.csb", {{{"Panel_bg"}, Kind::Panel}, {{"Panel_bg", "txt_itinen"}, Kind::Text}}},
        {"OsimaiLayer.csb",
         {{{"Panel_bg"}, Kind::Panel},
          {{"Panel_bg", "btn_history"}, Kind::Button},
          {{"Panel_bg", "btn_kanso"}, Kind::Button},
          {{"Panel_bg", "btn_restart"}, Kind::Button}}},
        {"MsgboxLayer.csb",
         {{{"Panel_bg"}, Kind::Panel},
          {{"Panel_bg", "dialog"}, Kind::Node},
          {{"Panel_bg", "dialog", "btn_ok"}, Kind::Button},
          {{"Panel_bg", "dialog", "btn_yes"}, Kind::Button},
          {{"Panel_bg", "dialog", "btn_no"}, Kind::Button},
          {{"Panel_bg", "dialog", "msg"}, Kind::Text}}},
        {"HistoryScene.csb",
         {{{"Panel_ui"}, Kind::Panel},
          {{"Panel_ui", "btn1"}, Kind::Button},
          {{"Panel_ui", "btn2"}, Kind::Button},
          {{"Panel_ui", "btn3"}, Kind::Button},
          {{"Panel_ui", "btn4"}, Kind::Button},
          {{"Panel_ui", "btn5"}, Kind::Button},
          {{"Panel_ui", "btn6"}, Kind::Button},
          {{"Panel_ui", "btn_return"}, Kind::Button},
          {{"Panel_ui", "btn_prev_story"}, Kind::Button},
          {{"Panel_ui", "btn_next_story"}, Kind::Button},
          {{"Panel_msg"}, Kind::Panel},
          {{"Panel_msg", "txt_msg"}, Kind::Text},
          {{"Panel_msg", "txt_subtitle"}, Kind::Text},
          {{"Panel_msg", "txt_page"}, Kind::Text},
          {{"Panel_msg", "img"}, Kind::Image},
          {{"Panel_msg", "btn_close"}, Kind::Button},
          {{"Panel_msg", "btn_prev_kaiwa"}, Kind::Button},
          {{"Panel_msg", "btn_next_kaiwa"}, Kind::Button}}},
    };
    return files;
}

class SceneFilesTest : public harness::GameTest {};

TEST_F(SceneFilesTest, EachLoadsCleanlyWithEveryWidgetItsScreenLooksUp) {
    for (const auto& f : shippedFiles()) {
        SCOPED_TRACE(f.file);
        logs().take();
        engine::RefPtr<Node> root(engine::SceneReader::createNodeWithFile(f.file));
        ASSERT_TRUE(root);
        EXPECT_TRUE(logs().take().empty()) << "the loader reported a fault";
        for (const auto& w : f.widgets) {
            Node* n = root.get();
            std::string path;
            for (const auto& name : w.chain) {
                path += "/" + name;
                n = n ? n->getChildByName(name) : nullptr;
            }
            EXPECT_TRUE(isKind(n, w.kind)) << path << " is missing or of another kind";
        }
    }
}

TEST_F(SceneFilesTest, TutorialArrowsAndTheEndingTitleStartHidden) {
    struct Case { const char* file; std::vector<std::string> chain; } cases[] = {
        {"GameScene.csb", {"Panel_ui", "yajirusi_1"}},
        {"GameScene.csb", {"Panel_ui", "yajirusi_2"}},
        {"GetScene.csb", {"Panel_ui", "yajirusi_1"}},
        {"EndingLayer.csb", {"Panel_bg", "txt_itinen"}},
    };
    for (const auto& c : cases) {
        engine::RefPtr<Node> root(engine::SceneReader::createNodeWithFile(c.file));
        Node* n = root.get();
        for (const auto& name : c.chain) n = n ? n->getChildByName(name) : nullptr;
        ASSERT_NE(n, nullptr) << c.file;
        EXPECT_EQ(n->getOpacity(), 0) << c.file << " " << c.chain.back();
    }
}

// Hearts land at (312, 1054) on the collection screen: on the counter's heart, drawn under it,
// not on its digits; the first-visit arrow points up at that heart from above where hearts
// appear (their centres reach y = 949 on the 640 x 1136 canvas).
TEST_F(SceneFilesTest, HeartsLandOnTheCountersHeartAndTheArrowPointsThere) {
    engine::RefPtr<Node> root(engine::SceneReader::createNodeWithFile("GetScene.csb"));
    ASSERT_TRUE(root);
    Node* ui = root->getChildByName("Panel_ui");
    ASSERT_NE(ui, nullptr);
    Node* icon = ui->getChildByName("icon_heart");
    Node* digits = ui->getChildByName("txt_suji");
    Node* arrow = ui->getChildByName("yajirusi_1");
    ASSERT_TRUE(icon && digits && arrow);
    const engine::Vec2 landing{312.f, 1054.f};
    const engine::Rect iconBox = icon->getBoundingBox();
    EXPECT_TRUE(iconBox.contains(landing));
    // A landing heart is 0.5 of 90 x 84 when it fades out: all of it under the counter's heart.
    EXPECT_LE(iconBox.origin.x, landing.x - 22.5f);
    EXPECT_GE(iconBox.origin.x + iconBox.size.width, landing.x + 22.5f);
    EXPECT_GE(digits->getBoundingBox().origin.x, landing.x + 22.5f);
    EXPECT_LE(digits->getBoundingBox().origin.x + digits->getBoundingBox().size.width, 640.f);
    const engine::Rect arrowBox = arrow->getBoundingBox();
    EXPECT_NEAR(arrowBox.origin.x + arrowBox.size.width / 2, landing.x, 1.f);
    EXPECT_LE(arrowBox.origin.y + arrowBox.size.height, iconBox.origin.y + 6.f);  // just under the heart
    EXPECT_GE(arrowBox.origin.y, 949.f);  // above the highest heart's centre
    // The user panel, and so every heart, is drawn below the counter.
    auto& kids = root->getChildren();
    auto at = [&](const char* name) {
        return std::find_if(kids.begin(), kids.end(), [&](Node* n) { return n->getName() == name; }) - kids.begin();
    };
    EXPECT_LT(at("Panel_user"), at("Panel_ui"));
}

TEST_F(SceneFilesTest, OverlayBackdropsCoverTheCanvasAndTakeEveryTouch) {
    // Whatever lies under a page, a dialog or the ending must not react to a touch.
    struct Case { const char* file; const char* backdrop; } cases[] = {
        {"TextLayer.csb", "Panel_ui"}, {"MsgboxLayer.csb", "Panel_bg"}, {"OsimaiLayer.csb", "Panel_bg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        engine::RefPtr<Node> root(engine::SceneReader::createNodeWithFile(c.file));
        ASSERT_TRUE(root);
        auto* panel = dynamic_cast<engine::Layout*>(root->getChildByName(c.backdrop));
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isTouchEnabled());
        EXPECT_TRUE(panel->isSwallowTouches());
        engine::Rect box = panel->getBoundingBox();
        EXPECT_LE(box.origin.x, 0.f);
        EXPECT_LE(box.origin.y, 0.f);
        EXPECT_GE(box.origin.x + box.size.width, 640.f);
        EXPECT_GE(box.origin.y + box.size.height, 1136.f);
    }
}

TEST_F(SceneFilesTest, TheBonusButtonStartsReady) {
    engine::RefPtr<Node> root(engine::SceneReader::createNodeWithFile("GameScene.csb"));
    ASSERT_TRUE(root);
    Node* button = root->getChildByName("Panel_ui")->getChildByName("btn_2bai");
    struct Case { const char* panel; bool visible; } cases[] = {
        {"Panel_normal", true}, {"Panel_tyu", false}, {"Panel_last", false}};
    for (auto c : cases) EXPECT_EQ(button->getChildByName(c.panel)->isVisible(), c.visible) << c.panel;
}


// A button's tap box must not depend on its picture loading: each shipped button states its
// size, the size of its normal picture, so the layout and the art agree and a button whose
// picture is gone keeps the box it had.
TEST_F(SceneFilesTest, EveryButtonStatesTheSizeOfItsPicture) {
    // Name -> size of every button, read with the pictures and then without any.
    auto buttonSizes = [](Node* root) {
        std::vector<std::pair<std::string, engine::Size>> sizes;
        std::function<void(Node*)> visit = [&](Node* n) {
            if (auto* b = dynamic_cast<engine::Button*>(n)) {
                sizes.emplace_back(b->getName(), b->getContentSize());
                if (engine::Texture* t = b->getNormalTexture()) {
                    EXPECT_EQ(b->getContentSize(), t->getContentSize()) << b->getName();
                }
            }
            for (Node* c : n->getChildren()) visit(c);
        };
        visit(root);
        return sizes;
    };
    int buttons = 0;
    for (const auto& f : shippedFiles()) {
        SCOPED_TRACE(f.file);
        useShippedContent();
        engine::RefPtr<Node> withPictures(engine::SceneReader::createNodeWithFile(f.file));
        ASSERT_TRUE(withPictures);
        const auto sizes = buttonSizes(withPictures.get());
        useContent(harness::sourceDir(), {"res/scene", "res/layer"});  // the layouts, no picture
        engine::RefPtr<Node> without(engine::SceneReader::createNodeWithFile(f.file));
        ASSERT_TRUE(without);
        EXPECT_EQ(buttonSizes(without.get()), sizes);
        for (const auto& [name, size] : sizes) {
            ++buttons;
            EXPECT_GT(size.width, 0.f) << name;
            EXPECT_GT(size.height, 0.f) << name;
        }
    }
    logs().take();
    EXPECT_GE(buttons, 25);
}

// Where each named node of a scene file stands in its text: the span from its '{' to its '}'.
struct NodeSpan {
    std::string name;
    std::size_t begin, end;
};

std::vector<NodeSpan> nodeSpans(const std::string& text) {
    std::vector<NodeSpan> spans;
    std::vector<std::size_t> open;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            open.push_back(i);
        } else if (c == '}' && !open.empty()) {
            const std::size_t begin = open.back();
            open.pop_back();
            const std::string tag = "\"name\": \"";
            const std::size_t at = text.find(tag, begin);
            // The node's own name: the first one inside it that no inner node owns.
            if (at < i) {
                const std::size_t from = at + tag.size();
                std::string name = text.substr(from, text.find('"', from) - from);
                bool inner = false;
                for (const NodeSpan& s : spans)
                    if (s.begin > begin && s.begin < at && s.end > at) inner = true;
                if (!inner) spans.push_back({name, begin, i});
            }
        }
    }
    return spans;
}

// Every byte of a shipped layout damaged in turn (one bit flipped): the layout still loads, and
// every widget outside the node holding the damaged byte is still there, of its kind, where its
// screen looks for it. The damaged node and what is inside it may be lost.
TEST_F(SceneFilesTest, ADamagedNodeCostsThatNodeNotTheScreen) {
    struct Case {
        const char* file;
        const char* only;  // damage only this node's bytes; null: the whole file
        bool spaces;       // the indentation's bytes too
    } cases[] = {{"StoryScene.csb", nullptr, true}, {"GetScene.csb", nullptr, false}, {"TextLayer.csb", nullptr, false},
                 {"GameScene.csb", "btn_history", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = engine::FileUtils::getInstance()->getStringFromFile(c.file);
        ASSERT_FALSE(text.empty());
        const std::vector<NodeSpan> spans = nodeSpans(text);
        const SceneFile* layout = nullptr;
        for (const auto& f : shippedFiles())
            if (std::string(c.file) == f.file) layout = &f;
        ASSERT_NE(layout, nullptr);
        std::size_t first = 0, last = text.size() - 1;
        if (c.only) {
            auto it = std::find_if(spans.begin(), spans.end(), [&](const NodeSpan& s) { return s.name == c.only; });
            ASSERT_NE(it, spans.end());
            first = it->begin;
            last = it->end;
        }
        int checked = 0;
        for (std::size_t at = first; at <= last; ++at) {
            if (!c.spaces && (text[at] == ' ' || text[at] == '\n')) continue;
            // The innermost node holding the byte, and every node inside it, may go.
            const NodeSpan* holder = nullptr;
            for (const NodeSpan& s : spans)
                if (s.begin <= at && at <= s.end && (!holder || s.begin > holder->begin)) holder = &s;
            std::vector<std::string> mayGo;
            for (const NodeSpan& s : spans)
                if (holder && s.begin >= holder->begin && s.end <= holder->end) mayGo.push_back(s.name);

            std::string damaged = text;
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << (at % 8)));
            engine::RefPtr<Node> root(engine::SceneReader::createNodeWithText(damaged, c.file));
            if (!holder || holder == &spans.back()) continue;  // the file's top or its root node: all may go
            ASSERT_TRUE(root) << "byte " << at;
            for (const auto& w : layout->widgets) {
                if (std::any_of(w.chain.begin(), w.chain.end(), [&](const std::string& n) {
                        return std::find(mayGo.begin(), mayGo.end(), n) != mayGo.end();
                    }))
                    continue;
                Node* n = root.get();
                for (const auto& step : w.chain) n = n ? n->getChildByName(step) : nullptr;
                EXPECT_TRUE(isKind(n, w.kind))
                    << w.chain.back() << " lost with byte " << at << " ('" << text[at] << "')";
                ++checked;
            }
        }
        EXPECT_GT(checked, 100);
        logs().take();
    }
}

}  // namespace
