// Headless drawing into real pixels: placement through parent transforms, blending, the show-all
// bars, degenerate sizes, texture lifetimes and PNG output.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "RenderCheck.h"
#include "render/sdl/SdlRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ParticleSystem.h"

using engine::Color4B;
using rendertest::Box;
using rendertest::Image;

namespace {

constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kYellow{255, 255, 0, 255};

class CanvasDraw : public rendertest::CanvasTest {};

// quad.png is 8 x 6: red top left, green top right, blue bottom left, yellow bottom right.
struct PlacementCase {
    const char* name;
    engine::Vec2 parentPos;
    float parentScale;
    engine::Vec2 pos;
    float scaleX, scaleY;
    engine::Vec2 anchor;
    // Expected pixel box (top-left origin, right/bottom exclusive) and the colour seen in its
    // top-left and bottom-right quarters.
    int left, top, right, bottom;
    Color4B topLeft, bottomRight;
};

const PlacementCase kPlacements[] = {
    {"centre_anchor", {0, 0}, 1.f, {100, 200}, 1.f, 1.f, {0.5f, 0.5f}, 96, 933, 104, 939, kRed, kYellow},
    {"parent_offset_scale2", {100, 100}, 1.f, {10, 20}, 2.f, 2.f, {0.f, 0.f}, 110, 1004, 126, 1016, kRed, kYellow},
    {"parent_half_child_4x_anchor_tr", {200, 300}, 0.5f, {40, 40}, 4.f, 4.f, {1.f, 1.f}, 204, 816, 220, 828, kRed, kYellow},
    {"mirrored_x", {0, 0}, 1.f, {300, 500}, -1.f, 1.f, {0.5f, 0.5f}, 296, 633, 304, 639, kGreen, kBlue},
    {"flipped_y_scale2", {0, 0}, 1.f, {400, 600}, 2.f, -2.f, {0.5f, 0.5f}, 392, 530, 408, 542, kBlue, kGreen},
    {"bottom_left_corner", {0, 0}, 1.f, {0, 0}, 1.f, 1.f, {0.f, 0.f}, 0, 1130, 8, 1136, kRed, kYellow},
};

TEST_F(CanvasDraw, SpriteLandsOnExpectedPixelsThroughParentTransform) {
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.name);
        scene()->removeAllChildren();
        engine::Node* parent = engine::Node::create();
        parent->setPosition(c.parentPos);
        parent->setScale(c.parentScale);
        engine::Sprite* s = engine::Sprite::create("render/quad.png");
        ASSERT_NE(s->getTexture(), nullptr);
        s->setPosition(c.pos);
        s->setScale(c.scaleX, c.scaleY);
        s->setAnchorPoint(c.anchor);
        parent->addChild(s);
        scene()->addChild(parent);

        Image f = draw();
        const int w = c.right - c.left, h = c.bottom - c.top;
        // Inside: each quarter's own corner pixel shows its colour.
        rendertest::expectPixel(f, c.left, c.top, c.topLeft, "top-left corner");
        rendertest::expectPixel(f, c.right - 1, c.bottom - 1, c.bottomRight, "bottom-right corner");
        rendertest::expectPixel(f, c.left + w / 4, c.top + h / 4, c.topLeft, "top-left quarter");
        rendertest::expectPixel(f, c.left + 3 * w / 4, c.top + 3 * h / 4, c.bottomRight, "bottom-right quarter");
        // Just outside on every side: background.
        if (c.left > 0) rendertest::expectPixel(f, c.left - 1, c.top + h / 2, kBlack, "left of the box");
        if (c.right < f.width) rendertest::expectPixel(f, c.right, c.top + h / 2, kBlack, "right of the box");
        if (c.top > 0) rendertest::expectPixel(f, c.left + w / 2, c.top - 1, kBlack, "above the box");
        if (c.bottom < f.height) rendertest::expectPixel(f, c.left + w / 2, c.bottom, kBlack, "below the box");
        // Nothing else drawn anywhere.
        EXPECT_EQ(f.countNot(kBlack, 0), w * h);
    }
}

// A white box over a blue one; alpha blending: out = src * a + dst * (1 - a).
struct OpacityCase {
    const char* name;
    uint8_t parentOpacity;
    bool cascade;
    uint8_t childOpacity;
    uint8_t childAlpha;  // the box colour's own alpha
    int effective;      // the alpha the white box is expected to land with
};

const OpacityCase kOpacities[] = {
    {"opaque", 255, false, 255, 255, 255},
    {"child_half", 255, false, 128, 255, 128},
    {"parent_half_no_cascade", 128, false, 255, 255, 255},
    {"parent_half_cascade", 128, true, 255, 255, 128},
    {"both_half_cascade", 128, true, 128, 255, 64},
    {"colour_alpha_times_opacity", 255, false, 128, 128, 64},
    {"parent_zero_cascade", 0, true, 255, 255, 0},
};

TEST_F(CanvasDraw, OpacityAndCascadingOpacityBlend) {
    for (const OpacityCase& c : kOpacities) {
        SCOPED_TRACE(c.name);
        scene()->removeAllChildren();
        scene()->addChild(Box::create({640, 1136}, {0, 0, 200, 255}));
        engine::Node* parent = engine::Node::create();
        parent->setOpacity(c.parentOpacity);
        parent->setCascadeOpacityEnabled(c.cascade);
        Box* child = Box::create({100, 100}, {255, 255, 255, c.childAlpha});
        child->setOpacity(c.childOpacity);
        child->setPosition(50, 50);
        parent->addChild(child);
        scene()->addChild(parent);

        Image f = draw();
        const int a = c.effective;
        const Color4B want{uint8_t((255 * a + 0 * (255 - a)) / 255), uint8_t((255 * a) / 255),
                           uint8_t((255 * a + 200 * (255 - a)) / 255), 255};
        rendertest::expectPixel(f, 100, 1136 - 100, want, "inside the white box", 3);
        rendertest::expectPixel(f, 300, 300, Color4B{0, 0, 200, 255}, "background", 0);
    }
}

TEST_F(CanvasDraw, SpriteTextureAlphaAndTintMultiply) {
    scene()->addChild(Box::create({640, 1136}, {0, 0, 200, 255}));
    engine::Sprite* s = engine::Sprite::create("render/white_half.png");  // white at alpha 128
    ASSERT_NE(s->getTexture(), nullptr);
    s->setAnchorPoint({0, 0});
    s->setScale(10.f);
    s->setColor({255, 0, 0});  // tint: only red survives
    s->setOpacity(128);        // with the texture's own alpha: 64
    scene()->addChild(s);
    Image f = draw();
    rendertest::expectPixel(f, 20, 1136 - 20, Color4B{64, 0, uint8_t(200 * 191 / 255), 255}, "tinted sprite", 3);
}

// An opaque picture is copied without blending only where that gives the same pixels: at full
// opacity (tinted or not); faded, it still blends with what is below.
TEST_F(CanvasDraw, OpaquePicturesBlendWhenFadedAndCoverWhenNot) {
    struct Case {
        const char* what;
        uint8_t opacity;
        engine::Color3B tint;
        Color4B want;
    };
    const Case cases[] = {
        {"full opacity", 255, {255, 255, 255}, {200, 100, 50, 255}},
        {"full opacity, tinted", 255, {255, 0, 255}, {200, 0, 50, 255}},
        {"half opacity", 128, {255, 255, 255}, {100, 50, uint8_t(25 + 200 * 127 / 255), 255}},
    };
    std::vector<uint8_t> px(8 * 8 * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = 200;
        px[i + 1] = 100;
        px[i + 2] = 50;
        px[i + 3] = 255;
    }
    engine::RefPtr<engine::Texture> opaque = engine::Texture::createFromPixels(8, 8, px.data());
    ASSERT_TRUE(opaque->isOpaque());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene()->removeAllChildren();
        scene()->addChild(Box::create({640, 1136}, {0, 0, 200, 255}));
        engine::Sprite* s = engine::Sprite::create();
        s->setTexture(opaque.get());
        s->setAnchorPoint({0, 0});
        s->setScale(10.f);
        s->setOpacity(c.opacity);
        s->setColor(c.tint);
        scene()->addChild(s);
        Image f = draw();
        rendertest::expectPixel(f, 40, 1136 - 40, c.want, "the picture", 3);
        rendertest::expectPixel(f, 300, 300, Color4B{0, 0, 200, 255}, "background", 0);
    }
}

// The show-all viewport for several window shapes: a full-canvas box must fill exactly the
// viewport's pixels, and everything outside stays black.
struct BarsCase {
    float w, h;
    int firstCol, lastCol, firstRow, lastRow;
};

const BarsCase kBars[] = {
    {800, 800, 175, 624, 0, 799},      // pillarbox: 450.7 x 800 centred
    {1280, 1136, 320, 959, 0, 1135},   // pillarbox at scale 1
    {640, 1400, 0, 639, 132, 1267},    // letterbox
    {1000, 500, 359, 640, 0, 499},     // wide, fractional edges
    {320, 568, 0, 319, 0, 567},        // exact half
    {641, 1136, 1, 640, 0, 1135},      // one extra column: half a pixel each side, snapped right
};

TEST_F(CanvasDraw, LetterboxBarsStayBlackAndCanvasIsNotCut) {
    for (const BarsCase& c : kBars) {
        SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
        openCanvas({c.w, c.h});
        scene()->removeAllChildren();
        const Color4B fill{200, 100, 50, 255};
        scene()->addChild(Box::create({640, 1136}, fill));
        Image f = draw();
        ASSERT_EQ(f.width, int(c.w));
        ASSERT_EQ(f.height, int(c.h));
        // Corners of the viewport are canvas; one step out is bar.
        for (int x : {c.firstCol, c.lastCol})
            for (int y : {c.firstRow, c.lastRow}) rendertest::expectPixel(f, x, y, fill, "viewport corner", 0);
        const int midY = (c.firstRow + c.lastRow) / 2, midX = (c.firstCol + c.lastCol) / 2;
        if (c.firstCol > 0) rendertest::expectPixel(f, c.firstCol - 1, midY, kBlack, "left bar", 0);
        if (c.lastCol + 1 < f.width) rendertest::expectPixel(f, c.lastCol + 1, midY, kBlack, "right bar", 0);
        if (c.firstRow > 0) rendertest::expectPixel(f, midX, c.firstRow - 1, kBlack, "top bar", 0);
        if (c.lastRow + 1 < f.height) rendertest::expectPixel(f, midX, c.lastRow + 1, kBlack, "bottom bar", 0);
        const int inside = (c.lastCol - c.firstCol + 1) * (c.lastRow - c.firstRow + 1);
        EXPECT_EQ(f.countNot(kBlack, 0), inside);
        EXPECT_EQ(f.countNot(fill, 0), f.width * f.height - inside);
    }
}

TEST_F(CanvasDraw, DrawingOutsideTheCanvasNeverReachesTheBars) {
    openCanvas({800, 800});
    // A box far larger than the canvas, reaching into both bars.
    Box* huge = Box::create({2000, 2000}, kGreen);
    huge->setPosition(-700, -400);
    scene()->addChild(huge);
    Image f = draw();
    rendertest::expectPixel(f, 174, 400, kBlack, "left bar", 0);
    rendertest::expectPixel(f, 625, 400, kBlack, "right bar", 0);
    rendertest::expectPixel(f, 175, 400, kGreen, "canvas left edge", 0);
    rendertest::expectPixel(f, 624, 400, kGreen, "canvas right edge", 0);
}

// No node rotates or skews, but the renderer takes any affine transform: a sheared box is drawn as
// a parallelogram, not as its bounding box.
TEST_F(CanvasDraw, ShearedTransformDrawsAParallelogram) {
    canvas_->beginFrame(view());
    const engine::Affine shear{1.f, 0.f, 1.f, 1.f, 100.f, 100.f};  // x += y
    canvas_->renderer().fillRect(shear, {100, 100}, kRed);
    engine::Sprite* s = engine::Sprite::create("render/quad.png");
    engine::drawWholeTexture(canvas_->renderer(), *s->getTexture(), engine::Affine{10.f, 0.f, 10.f, 10.f, 300.f, 500.f}, {8, 6}, {255, 255, 255, 255});
    canvas_->endFrame();
    Image f;
    f.rgba = canvas_->readPixels(f.width, f.height);
    // Bottom edge spans x 100..200 at y 100; top edge x 200..300 at y 200.
    rendertest::expectPixel(f, 110, 1136 - 102, kRed, "bottom left inside");
    rendertest::expectPixel(f, 290, 1136 - 198, kRed, "top right inside");
    rendertest::expectPixel(f, 110, 1136 - 190, kBlack, "top left corner of the bounding box", 0);
    rendertest::expectPixel(f, 290, 1136 - 110, kBlack, "bottom right corner of the bounding box", 0);
    // The texture's bottom-left quarter (blue) sits at the bottom left, sheared along.
    rendertest::expectPixel(f, 300 + 5, 1136 - 500 - 3, kBlue, "sheared sprite, bottom left");
    rendertest::expectPixel(f, 300 + 60 + 70, 1136 - 500 - 57, kGreen, "sheared sprite, top right");
}

TEST_F(CanvasDraw, DegenerateSizesDoNotCrash) {
    for (engine::Size s : {engine::Size{1, 1}, engine::Size{0, 0}, engine::Size{1, 3000}, engine::Size{3000, 1},
                           engine::Size{-5, 10}}) {
        openCanvas(s);
        scene()->removeAllChildren();
        scene()->addChild(Box::create({640, 1136}, kRed));
        engine::Sprite* sp = engine::Sprite::create("render/quad.png");
        sp->setPosition(320, 568);
        sp->setScale(50.f);
        scene()->addChild(sp);
        Image f = draw();
        EXPECT_EQ(f.width, std::max(1, int(s.width)));
        EXPECT_EQ(f.height, std::max(1, int(s.height)));
        EXPECT_EQ(f.rgba.size(), std::size_t(f.width) * f.height * 4);
    }
    // The 1x1 canvas shows the middle of the canvas: the sprite's centre, where its four
    // quarters meet.
    openCanvas({1, 1});
    scene()->removeAllChildren();
    scene()->addChild(Box::create({640, 1136}, kRed));
    Image f = draw();
    rendertest::expectPixel(f, 0, 0, kRed, "single pixel", 0);
}

// A damaged scale or size can make a picture millions of pixels across: only what shows is drawn
// (SDL's software renderer would otherwise make a scratch surface as large as the picture), and
// it shows the right part of the picture, mirrored where it is.
TEST_F(CanvasDraw, AHugelyScaledSpriteDrawsOnlyWhatShows) {
    struct Case {
        const char* what;
        float scaleX, scaleY;
        Color4B topLeft, bottomRight;  // what the screen's corners show of quad.png's quarters
    } cases[] = {
        {"scaled up", 1e5f, 1e5f, kRed, kYellow},
        {"mirrored", -1e5f, 1e5f, kGreen, kBlue},
        {"flipped", 1e5f, -3e6f, kBlue, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene()->removeAllChildren();
        engine::Sprite* s = engine::Sprite::create("render/quad.png");
        s->setPosition(320, 568);  // the picture's centre on the screen's
        s->setScale(c.scaleX, c.scaleY);
        scene()->addChild(s);
        Image f = draw();
        rendertest::expectPixel(f, 10, 10, c.topLeft, "top-left corner");
        rendertest::expectPixel(f, 300, 540, c.topLeft, "just above and left of the centre");
        rendertest::expectPixel(f, 629, 1125, c.bottomRight, "bottom-right corner");
        rendertest::expectPixel(f, 340, 600, c.bottomRight, "just below and right of the centre");
    }
}

// The sparkle fuzzer's find: particles of a damaged size cover the screen and nothing worse.
TEST_F(CanvasDraw, ParticlesOfADamagedSizeCoverTheScreen) {
    engine::ParticleSystem* p = engine::ParticleSystem::create("particles/huge_particles.plist");
    ASSERT_TRUE(p->isValid());
    p->setPosition(320, 568);
    scene()->addChild(p);
    frames(2);
    ASSERT_GT(p->getParticleCount(), 0u);
    Image f = draw();
    rendertest::expectPixel(f, 10, 10, kRed, "top-left corner");
    rendertest::expectPixel(f, 629, 1125, kRed, "bottom-right corner");
}

TEST_F(CanvasDraw, ResizeKeepsDrawingAndReuploadsTextures) {
    engine::Sprite* s = engine::Sprite::create("render/quad.png");
    s->setAnchorPoint({0, 0});
    scene()->addChild(s);
    Image before = draw();
    rendertest::expectPixel(before, 0, 1135, kBlue, "before resize");
    // The old SDL renderer and the texture copies it made are gone after this.
    canvas_->resize({320, 568});
    view().setFrameSize(canvas_->pixelSize());
    s->setScale(2.f);
    Image after = draw();
    ASSERT_EQ(after.width, 320);
    rendertest::expectPixel(after, 0, 567, kBlue, "after resize");
    rendertest::expectPixel(after, 7, 567, kYellow, "after resize, other corner");
    rendertest::expectPixel(after, 7, 562, kGreen, "after resize, top right");
}

// A texture made ahead (while a picture decodes) serves the next picture of its size, shows none
// of its own blank pixels, and goes when no frame took it by the frame after next.
TEST_F(CanvasDraw, PreparedTexturesServeTheNextPictureOfTheirSize) {
    auto* sdl = dynamic_cast<engine::SdlRenderer*>(&canvas_->renderer());
    ASSERT_TRUE(sdl);
    sdl->prepareTexture(8, 6);  // quad.png's size
    sdl->prepareTexture(5, 5);
    EXPECT_EQ(sdl->preparedTextures(), 2u);
    engine::Sprite* s = engine::Sprite::create("render/quad.png");
    s->setAnchorPoint({0, 0});
    scene()->addChild(s);
    Image first = draw();
    rendertest::expectPixel(first, 0, 1135, kBlue, "drawn through the prepared texture");
    rendertest::expectPixel(first, 7, 1130, kGreen, "its other corner");
    EXPECT_EQ(sdl->preparedTextures(), 1u) << "the 8 x 6 one is taken, the 5 x 5 one waits";
    s->setPosition({1, 0});
    rendertest::expectPixel(draw(), 1, 1135, kBlue, "the next frame");
    EXPECT_EQ(sdl->preparedTextures(), 0u) << "no picture came for the 5 x 5 one";
    for (int i = 0; i < 6; ++i) sdl->prepareTexture(640, 1136);
    EXPECT_EQ(sdl->preparedTextures(), 4u) << "a few at most";
    sdl->prepareTexture(0, 3);
    EXPECT_EQ(sdl->preparedTextures(), 4u);
}

TEST_F(CanvasDraw, ChangedPixelsReachTheNextFrame) {
    std::vector<uint8_t> red(4 * 4 * 4), green(2 * 2 * 4);
    for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    for (std::size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
    engine::RefPtr<engine::Texture> t = engine::Texture::createFromPixels(4, 4, red.data());
    engine::Sprite* s = engine::Sprite::create();
    s->setTexture(t.get());
    s->setAnchorPoint({0, 0});
    scene()->addChild(s);
    rendertest::expectPixel(draw(), 1, 1134, kRed, "first picture");
    std::vector<uint8_t> green4(4 * 4 * 4);
    for (std::size_t i = 0; i < green4.size(); i += 4) green4[i + 1] = green4[i + 3] = 255;
    t->replacePixels(4, 4, green4.data());
    rendertest::expectPixel(draw(), 1, 1134, kGreen, "same size, new pixels");
    t->replacePixels(2, 2, green.data());
    s->setTexture(t.get());
    Image f = draw();
    rendertest::expectPixel(f, 1, 1134, kGreen, "smaller picture");
    rendertest::expectPixel(f, 3, 1134, kBlack, "smaller picture ends", 0);
}

// A picture changed in part is refreshed in part: each change reaches the frame, also when
// several came between two frames or more than the picture remembers.
TEST_F(CanvasDraw, PicturesChangedInPartShowEveryChange) {
    auto pixels = [](int n, uint8_t r, uint8_t g) {
        std::vector<uint8_t> px(static_cast<std::size_t>(n) * 4);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 3] = 255;
        }
        return px;
    };
    engine::RefPtr<engine::Texture> t = engine::Texture::createFromPixels(16, 4, pixels(64, 255, 0).data());
    engine::Sprite* s = engine::Sprite::create();
    s->setTexture(t.get());
    s->setAnchorPoint({0, 0});
    scene()->addChild(s);
    draw();
    // Picture pixel (x, y) is frame pixel (x, 1132 + y).
    auto expectRow = [&](const Image& f, const std::vector<engine::Color4B>& want, const std::string& what) {
        for (int x = 0; x < 16; ++x) rendertest::expectPixel(f, x, 1133, want[x], what + ", x " + std::to_string(x));
    };
    std::vector<engine::Color4B> row(16, kRed);
    t->updatePixels({2, 1, 2, 1}, pixels(2, 0, 255).data());
    row[2] = row[3] = kGreen;
    expectRow(draw(), row, "one change");
    t->updatePixels({6, 0, 1, 4}, pixels(4, 0, 255).data());
    t->updatePixels({9, 1, 3, 1}, pixels(3, 0, 255).data());
    row[6] = row[9] = row[10] = row[11] = kGreen;
    expectRow(draw(), row, "two changes between frames");
    for (int x = 0; x < 16; ++x) t->updatePixels({x, 1, 1, 1}, pixels(1, 0, 0).data());
    expectRow(draw(), std::vector<engine::Color4B>(16, kBlack), "more changes than remembered");
}

TEST_F(CanvasDraw, TexturesMayOutliveTheCanvasAndTheCanvasMayOutliveTextures) {
    engine::RefPtr<engine::Texture> kept;
    {
        engine::Sprite* s = engine::Sprite::create("render/quad.png");
        kept = s->getTexture();
        scene()->addChild(s);
        draw();
        ASSERT_NE(kept->rendererHandle, nullptr);
    }
    // The canvas goes first: the texture's copy died with the SDL renderer.
    director().setRenderer(nullptr);
    canvas_.reset();
    engine::TextureCache::getInstance()->removeAll();
    scene()->removeAllChildren();
    kept.reset();  // frees a handle whose renderer is gone: must not touch it

    // And the other way round: the texture goes while the canvas lives on.
    openCanvas({64, 64});
    std::vector<uint8_t> px(16 * 4, 255);
    {
        engine::RefPtr<engine::Texture> t = engine::Texture::createFromPixels(4, 4, px.data());
        engine::Sprite* s = engine::Sprite::create();
        s->setTexture(t.get());
        scene()->addChild(s);
        draw();
        s->removeFromParent();
    }
    engine::AutoreleasePool::drain();
    Image f = draw();
    EXPECT_EQ(f.countNot(kBlack, 0), 0);
}

TEST_F(CanvasDraw, ScreenshotRoundTripsThroughPng) {
    scene()->addChild(Box::create({640, 1136}, {10, 20, 30, 255}));
    engine::Sprite* s = engine::Sprite::create("render/quad.png");
    s->setPosition(320, 568);
    s->setScale(3.f);
    scene()->addChild(s);
    Image f = draw();
    const std::string path = dataDir() + "shot.png";
    ASSERT_TRUE(canvas_->saveScreenshot(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(engine::FileUtils::getInstance()->getDataFromFile(path, bytes));
    Image back;
    ASSERT_TRUE(engine::decodeImage(bytes, back.width, back.height, back.rgba));
    rendertest::expectSameImage(back, f, "screenshot", 0);
}

TEST_F(CanvasDraw, WritePngFailsWithALogLine) {
    std::vector<uint8_t> px(4 * 4 * 4, 255);
    EXPECT_FALSE(engine::writePng(dataDir() + "no/such/folder/x.png", 4, 4, px));
    EXPECT_TRUE(logs().contains("no/such/folder/x.png"));
    EXPECT_FALSE(engine::writePng(dataDir() + "short.png", 8, 8, px));  // too few bytes
    EXPECT_FALSE(engine::writePng(dataDir() + "empty.png", 0, 0, {}));
    EXPECT_FALSE(std::filesystem::exists(dataDir() + "short.png"));
    // A failed write leaves an existing picture as it was.
    const std::string keep = dataDir() + "keep.png";
    ASSERT_TRUE(engine::writePng(keep, 4, 4, px));
    const auto size = std::filesystem::file_size(keep);
    EXPECT_FALSE(engine::writePng(keep, 8, 8, px));
    EXPECT_EQ(std::filesystem::file_size(keep), size);
}

// A small composed scene compared with a picture checked by eye and kept as a fixture: panel,
// scaled and mirrored sprites, half-transparent overlay, on a window with bars.
TEST_F(CanvasDraw, ComposedSceneMatchesReferencePicture) {
    openCanvas({240, 320});
    scene()->addChild(Box::create({640, 1136}, {40, 40, 80, 255}));
    Box* panel = Box::create({400, 300}, {230, 200, 160, 255});
    panel->setPosition(120, 600);
    scene()->addChild(panel);
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* s = engine::Sprite::create("render/quad.png");
        s->setPosition(float(120 + 60 * i), 150.f);
        s->setScale(float(6 + 2 * i), float(i == 1 ? -6 : 6));
        panel->addChild(s);
    }
    engine::Sprite* big = engine::Sprite::create("render/quad.png");
    big->setPosition(320, 300);
    big->setScale(-40.f, 40.f);
    scene()->addChild(big);
    Box* veil = Box::create({640, 200}, {255, 255, 255, 255});
    veil->setOpacity(96);
    veil->setPosition(0, 900);
    scene()->addChild(veil);

    Image f = draw();
    Image expected = rendertest::loadFixture("composed_240x320.png");
    if (expected.width == 0) {
        const std::string path = rendertest::failureDir() + "composed_240x320.png";
        engine::writePng(path, f.width, f.height, f.rgba);
        FAIL() << "no reference picture; this frame was written to " << path;
    }
    rendertest::expectSameImage(f, expected, "composed", 2);
}

// No display driver: no window, a log line, and the caller goes on (the launcher then says so).
TEST_F(CanvasDraw, WindowWithoutADisplayIsNull) {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    EXPECT_EQ(engine::Canvas::createWindow("t", {100, 100}), nullptr);
    EXPECT_TRUE(logs().contains("canvas: no display"));
    if (old) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
}

// Where a display exists (an X server, Xvfb), a window draws the scene as the headless canvas
// does: same drawing code, same pixels where pictures land 1:1 (GPU and software filters differ
// when scaling), read back after the frame was shown.
TEST_F(CanvasDraw, WindowDrawsLikeHeadless) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    scene()->addChild(Box::create({640, 1136}, {40, 40, 80, 255}));
    Box* panel = Box::create({400, 300}, {230, 200, 160, 255});
    panel->setPosition(120, 600);
    panel->setOpacity(200);
    scene()->addChild(panel);
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* s = engine::Sprite::create("render/quad.png");
        s->setPosition(float(200 + 60 * i), 400.f);
        s->setScale(i == 1 ? -2.f : 2.f, 2.f);  // the window shows the canvas at half size
        scene()->addChild(s);
    }
    engine::Sprite* half = engine::Sprite::create("render/white_half.png");
    half->setPosition(320, 200);
    half->setScale(2.f);
    scene()->addChild(half);

    auto window = engine::Canvas::createWindow("velumine test", {320, 568});
    if (!window) GTEST_SKIP() << "the display refused a window";
    engine::View windowView("w", window->pixelSize());
    windowView.setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::ShowAll);
    // Headless at the window's size: the same view numbers.
    openCanvas(window->pixelSize());
    Image headless = draw();

    director().setRenderer(&window->renderer());
    window->beginFrame(windowView);
    director().drawScene();
    window->endFrame();
    Image shown;
    shown.rgba = window->readPixels(shown.width, shown.height);
    director().setRenderer(&canvas_->renderer());
    window.reset();
    rendertest::expectSameImage(shown, headless, "window_vs_headless", 2);
}

// A window dragged to any shape, down to a single pixel, keeps drawing with bars in place.
TEST_F(CanvasDraw, WindowSurvivesAnyResize) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    auto window = engine::Canvas::createWindow("velumine test", {320, 568});
    if (!window) GTEST_SKIP() << "the display refused a window";
    scene()->addChild(Box::create({640, 1136}, kRed));
    director().setRenderer(&window->renderer());
    auto* sdlWindow = static_cast<SDL_Window*>(window->nativeWindow());
    ASSERT_NE(sdlWindow, nullptr);
    for (auto [w, h] : {std::pair{800, 800}, std::pair{1, 1}, std::pair{1200, 200}, std::pair{200, 1000}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_SetWindowSize(sdlWindow, w, h);
        SDL_PumpEvents();
        engine::View v("w", window->pixelSize());
        v.setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::ShowAll);
        window->beginFrame(v);
        director().drawScene();
        window->endFrame();
        Image f;
        f.rgba = window->readPixels(f.width, f.height);
        ASSERT_EQ(f.width, int(window->pixelSize().width));
        ASSERT_EQ(f.height, int(window->pixelSize().height));
        // The middle of the canvas is red; where bars exist, their outer edge is black.
        const engine::Rect vp = v.getViewportInPixels();
        rendertest::expectPixel(f, int(vp.origin.x + vp.size.width / 2), int(vp.origin.y + vp.size.height / 2), kRed,
                                "canvas middle", 0);
        if (vp.origin.x >= 1.f) rendertest::expectPixel(f, 0, f.height / 2, kBlack, "left bar", 0);
        if (vp.origin.y >= 1.f) rendertest::expectPixel(f, f.width / 2, 0, kBlack, "top bar", 0);
    }
    director().setRenderer(&canvas_->renderer());
}

}  // namespace
