/*
 * Drives buttons, image views and panels through touches, state changes and picture loading, and
 * checks what they then draw. Most tests put a widget on a running scene, touch its centre, step
 * frames until a zoom has settled, and read its properties or the draw calls caught by a recording
 * renderer. The last test repeats the main looks on a software canvas and compares pixels. Table
 * cases share their buttons, so each round must undo its touch and its state before the next one
 * starts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../render/RenderCheck.h"
#include "Harness.h"
#include "RecordingRenderer.h"
#include "engine/render/Label.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"

using namespace engine;

namespace {

using harness::DrawCall;
using harness::RecordingRenderer;

class ButtonTest : public harness::EngineTest {
protected:
    // The base has to be set up first. Pointing the content at the fixtures lets tests name
    // pictures without a folder, and the scene already runs when a test sends its first touch.
    void SetUp() override {
        EngineTest::SetUp();
        useContent(harness::fixturesDir() + "/ui", {""});
        scene = Scene::create();
        director().runWithScene(scene);
    }
    // An empty name leaves that picture out. Each button lands on the same spot, so a test with
    // several must hide the others before touching one. The returned pointer is borrowed: a test
    // that takes the button off the scene needs its own RefPtr.
    Button* addButton(const std::string& normal, const std::string& pressed, const std::string& disabled) {
        Button* b = Button::create(normal, pressed, disabled);
        b->setPosition(320.f, 568.f);
        scene->addChild(b);
        return b;
    }
    // The first thing the widget draws of its own (its picture or box; the title comes after).
    DrawCall look(Node* widget) {
        RecordingRenderer r;
        // Visited directly with no transform and full parent opacity, so the recorded colour and
        // size come from the widget alone.
        widget->visit(r, Affine{}, 255, false);
        EXPECT_FALSE(r.empty());
        // The failed EXPECT above doesn't stop the test, and front() on an empty list would be
        // undefined, so an empty call stands in.
        return r.empty() ? DrawCall{} : r.calls().front();
    }
    Scene* scene = nullptr;
};

TEST_F(ButtonTest, PressedZoomGoesToTenPercentMoreAndBackToTheOriginalScale) {
    Button* b = addButton("btn_normal.png", "", "");
    // Different scales on the two axes show that each is multiplied by itself: 0.8 * 1.1 = 0.88
    // and 0.6 * 1.1 = 0.66.
    b->setScale(0.8f, 0.6f);
    b->setPressedActionEnabled(true);
    Vec2 c = centreOf(b);

    touchDown(c.x, c.y);
    frames(6);
    EXPECT_FLOAT_EQ(b->getScaleX(), 0.88f);
    EXPECT_FLOAT_EQ(b->getScaleY(), 0.66f);
    touchUp(c.x, c.y);
    frames(1);  // on the way back
    EXPECT_GT(b->getScaleX(), 0.8f);
    // Pressed again before it settled: it zooms from the original scale, not from where it is.
    touchDown(c.x, c.y);
    // Starting from the half-returned scale, which is above 0.8, would end above 0.88.
    frames(6);
    EXPECT_FLOAT_EQ(b->getScaleX(), 0.88f);
    // Sliding off the button lets it go back as well.
    touchMove(c.x, c.y + 500.f);
    frames(6);
    EXPECT_FLOAT_EQ(b->getScaleX(), 0.8f);
    // The finger lifts outside the button after it has settled, which must not start another zoom.
    touchUp(c.x, c.y + 500.f);
    frames(6);
    EXPECT_FLOAT_EQ(b->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(b->getScaleY(), 0.6f);
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
}

TEST_F(ButtonTest, WithoutPressedActionTheScaleStays) {
    Button* b = addButton("btn_normal.png", "", "");
    b->setScale(0.8f);
    Vec2 c = centreOf(b);
    touchDown(c.x, c.y);
    frames(6);
    EXPECT_FLOAT_EQ(b->getScale(), 0.8f);
    touchUp(c.x, c.y);
}

TEST_F(ButtonTest, RemovedWhilePressedComesBackAtItsOwnScale) {
    Button* b = addButton("btn_normal.png", "", "");
    b->setPressedActionEnabled(true);
    // Removal drops the scene's hold on the button; this reference keeps it alive for the checks
    // that follow.
    RefPtr<Button> keep(b);
    Vec2 c = centreOf(b);
    touchDown(c.x, c.y);
    frames(6);
    // No frame is stepped after this, so the scale and the highlight have to be reset by the
    // removal itself, not by an action that would no longer run.
    b->removeFromParent();
    EXPECT_FLOAT_EQ(b->getScale(), 1.f);
    EXPECT_FALSE(b->isHighlighted());
}

TEST_F(ButtonTest, ContentSizeComesFromTheNormalPictureUnlessSet) {
    Button* b = addButton("btn_normal.png", "btn_pressed.png", "btn_disabled.png");
    EXPECT_EQ(b->getContentSize(), (Size{40.f, 20.f}));
    // A failed load returns false, logs the name and leaves the button as it was.
    EXPECT_FALSE(b->loadTextureNormal("no_such.png"));
    EXPECT_TRUE(logs().contains("no_such.png"));
    EXPECT_NE(b->getNormalTexture(), nullptr);  // the previous picture stays
    // From here the size is the caller's: loading the 8 by 6 picture must not shrink the button to
    // it.
    b->setContentSize({120.f, 60.f});
    b->loadTextureNormal("pic_a.png");
    EXPECT_EQ(b->getContentSize(), (Size{120.f, 60.f}));
}

TEST_F(ButtonTest, LooksFollowPressedDisabledAndBright) {
    // One button has a picture for each state, one only the normal picture, and one none at all,
    // which makes it draw a coloured box.
    Button* pictures = addButton("btn_normal.png", "btn_pressed.png", "btn_disabled.png");
    Button* halfPictured = addButton("btn_normal.png", "", "");
    Button* plain = addButton("", "", "");
    plain->setContentSize({50.f, 30.f});
    plain->setNormalColor({200, 100, 50, 255});
    plain->setPressedColor({100, 50, 25, 255});
    plain->setDisabledColor({90, 90, 90, 200});
    Texture* normal = pictures->getNormalTexture();
    Texture* pressed = pictures->getPressedTexture();
    Texture* disabled = pictures->getDisabledTexture();
    // A null texture is what the plain cases expect, so a picture that failed to load must stop
    // the test here instead of matching by accident.
    ASSERT_TRUE(normal && pressed && disabled);

    // A null texture means the coloured box. Where a dimmed look falls back on the normal picture,
    // the tint is 128 of 255, about half brightness; opacity goes into the alpha alone.
    struct Case {
        const char* name;
        Button* button;
        std::function<void(Button*)> arrange;
        Texture* texture;
        Color4B color;
    } cases[] = {
        {"normal", pictures, [](Button*) {}, normal, {255, 255, 255, 255}},
        {"pressed", pictures, [this](Button* b) { touchDown(centreOf(b).x, centreOf(b).y); }, pressed, {255, 255, 255, 255}},
        {"disabled", pictures, [](Button* b) { b->setEnabled(false); }, disabled, {255, 255, 255, 255}},
        {"not bright", pictures, [](Button* b) { b->setBright(false); }, normal, {128, 128, 128, 255}},
        {"faded", pictures, [](Button* b) { b->setOpacity(100); }, normal, {255, 255, 255, 100}},
        {"pressed without a pressed picture", halfPictured,
         [this](Button* b) { touchDown(centreOf(b).x, centreOf(b).y); }, normal, {255, 255, 255, 255}},
        {"disabled without a disabled picture", halfPictured, [](Button* b) { b->setEnabled(false); }, normal,
         {128, 128, 128, 255}},
        {"plain normal", plain, [](Button*) {}, nullptr, {200, 100, 50, 255}},
        {"plain pressed", plain, [this](Button* b) { touchDown(centreOf(b).x, centreOf(b).y); }, nullptr, {100, 50, 25, 255}},
        {"plain disabled", plain, [](Button* b) { b->setEnabled(false); }, nullptr, {90, 90, 90, 200}},
        {"plain not bright", plain, [](Button* b) { b->setBright(false); }, nullptr, {100, 50, 25, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the button under test is on the scene, so the touch finds it.
        for (Button* b : {pictures, halfPictured, plain}) b->setVisible(b == c.button);
        c.arrange(c.button);
        auto drawn = look(c.button);
        EXPECT_EQ(drawn.texture, c.texture);
        EXPECT_EQ(drawn.color, c.color);
        EXPECT_EQ(drawn.size, c.button->getContentSize());
        // Sent after each case, touched or not, so that no button enters the next round still
        // pressed. The setters below do the same for the state: a button left disabled would not
        // react to the next touch.
        director().touchCancelled(0, {0.f, 0.f});
        c.button->setEnabled(true);
        c.button->setBright(true);
        c.button->setOpacity(255);
    }
}

TEST_F(ButtonTest, TitleIsCentredAndKeepsItsTextAndSize) {
    Button* b = addButton("btn_normal.png", "", "");
    b->setTitleText("第一章");
    b->setTitleFontSize(36.f);
    b->setTitleColor({10, 20, 30, 255});
    EXPECT_EQ(b->getTitleText(), "第一章");
    EXPECT_FLOAT_EQ(b->getTitleFontSize(), 36.f);
    EXPECT_EQ(b->getTitleColor(), (Color4B{10, 20, 30, 255}));
    ASSERT_NE(b->getTitleLabel(), nullptr);
    // The title sits at half the content size: 40 by 20 gives (20, 10), and after the resize below
    // 200 by 80 gives (100, 40).
    EXPECT_EQ(b->getTitleLabel()->getPosition(), (Vec2{20.f, 10.f}));
    b->setContentSize({200.f, 80.f});
    EXPECT_EQ(b->getTitleLabel()->getPosition(), (Vec2{100.f, 40.f}));
    // The title is the button's own drawing, not a child a name lookup could trip over.
    EXPECT_EQ(b->getChildrenCount(), 0u);
    b->setTitleText("");
    EXPECT_EQ(b->getTitleText(), "");
}

TEST_F(ButtonTest, ImageViewLoadsAtRunTimeAndKeepsThePreviousPictureWhenMissing) {
    ImageView* img = ImageView::create("pic_a.png");
    img->setName("img");
    scene->addChild(img);
    EXPECT_EQ(img->getContentSize(), (Size{8.f, 6.f}));
    EXPECT_TRUE(img->loadTexture("pic_b.png"));
    EXPECT_EQ(img->getContentSize(), (Size{16.f, 4.f}));
    Texture* shown = img->getTexture();
    // A missing picture changes neither the texture nor the file name, so the view still reports
    // the picture it really shows.
    EXPECT_FALSE(img->loadTexture("story_9.png"));
    EXPECT_TRUE(logs().contains("image view \"img\": picture \"story_9.png\" not found"));
    EXPECT_EQ(img->getTexture(), shown);
    EXPECT_EQ(img->getTextureFile(), "pic_b.png");

    // With adapting switched off the set size survives a new picture, and the 8 by 6 picture is
    // drawn stretched to 100 by 50.
    img->ignoreContentAdaptWithSize(false);
    img->setContentSize({100.f, 50.f});
    img->loadTexture("pic_a.png");
    EXPECT_EQ(img->getContentSize(), (Size{100.f, 50.f}));
    auto drawn = look(img);
    EXPECT_EQ(drawn.texture, img->getTexture());
    EXPECT_EQ(drawn.size, (Size{100.f, 50.f}));
}

TEST_F(ButtonTest, PanelDrawsItsBackgroundColourWithItsOwnOpacityUnderItsPicture) {
    Layout* panel = Layout::create();
    panel->setContentSize({64.f, 32.f});
    panel->setBackgroundColor({10, 20, 30}, 128);
    ASSERT_TRUE(panel->setBackgroundImage("pic_b.png"));
    panel->setOpacity(128);
    scene->addChild(panel);
    RecordingRenderer r;
    panel->visit(r, Affine{}, 255, false);
    // Fatal on purpose, since the lines below index both calls. The order matters too: the colour
    // has to be drawn first to lie under the picture.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.calls()[0].texture, nullptr);
    // The colour's own opacity and the panel's multiply: 128 * 128 / 255 is about 64. The picture
    // has only the panel's 128.
    EXPECT_EQ(r.calls()[0].color, (Color4B{10, 20, 30, 64}));
    EXPECT_EQ(r.calls()[1].texture, panel->getBackgroundImage());
    EXPECT_EQ(r.calls()[1].color, (Color4B{255, 255, 255, 128}));
    EXPECT_EQ(r.calls()[1].size, (Size{64.f, 32.f}));
}

// The looks on a real software canvas: pictures tinted as the renderer really tints them, and a
// title that shows up although it is no child of the button.
class ButtonCanvasTest : public rendertest::CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        useContent(harness::fixturesDir() + "/ui", {""});
    }
};

TEST_F(ButtonCanvasTest, PicturesDimmingAndTitleReachThePixels) {
    Button* b = Button::create("btn_normal.png", "btn_pressed.png", "btn_disabled.png");
    b->setContentSize({200.f, 100.f});
    b->setPosition(320.f, 568.f);
    scene()->addChild(b);
    // Canvas pixels: x as in design points, y flipped. The button spans x 220-420, y 518-618.
    const int px = 240, py = 1136 - 528;
    // The expected values are the pictures' own colours. "Not bright" halves each channel of the
    // normal one: 40, 120, 220 become 20, 60, 110.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Color4B expected;
    } cases[] = {
        {"normal", [] {}, {40, 120, 220, 255}},
        {"not bright", [b] { b->setBright(false); }, {20, 60, 110, 255}},
        {"pressed", [this] { touchDown(320.f, 568.f); }, {230, 90, 40, 255}},
        {"disabled", [b] { b->setEnabled(false); }, {128, 128, 128, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The sampled pixel (240, 608) lies 20 in from the button's left edge and 10 above its
        // bottom edge, away from the middle where the title goes.
        rendertest::expectPixel(draw(), px, py, c.expected, c.name);
        director().touchCancelled(0, {0.f, 0.f});
        b->setBright(true);
        b->setEnabled(true);
    }

    // The title: the middle of the button changes once it has a text, and only there.
    auto middle = [](const rendertest::Image& img) {
        // Cuts out x 240 to 399 and y 538 to 597, which leaves a margin of 20 inside the button on
        // each side. Pixels are appended row by row, so y must stay the outer loop.
        rendertest::Image part{160, 60, {}};
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 160; ++x) {
                Color4B p = img.at(240 + x, 1136 - 598 + y);
                part.rgba.insert(part.rgba.end(), {p.r, p.g, p.b, p.a});
            }
        return part;
    };
    rendertest::Image before = middle(draw());
    // The middle must be one flat colour beforehand, or the pixels counted afterwards could not be
    // put down to the title.
    EXPECT_EQ(before.countNot({40, 120, 220, 255}), 0);
    b->setTitleText("第一章");
    b->setTitleFontSize(36.f);
    b->setTitleColor({255, 255, 255, 255});
    rendertest::Image after = middle(draw());
    // A loose lower limit, because the exact number of pixels depends on how the glyphs are drawn.
    EXPECT_GT(after.countNot({40, 120, 220, 255}), 50);
    rendertest::expectPixel(draw(), px, py, {40, 120, 220, 255}, "corner stays the picture");
}

}  // namespace
