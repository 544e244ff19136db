#include "engine/render/RenderTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "ScratchDisk.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Canvas.h"
#include "engine/core/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/core/View.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 640, kH = 1136;

// A box of one colour, its alpha scaled by the opacity it is drawn with.
class FillNode : public Node {
public:
    static FillNode* create(Color4B color, Rect box) {
        FillNode* n = createWithInit<FillNode>();
        n->color_ = color;
        n->setPosition(box.origin);
        n->setContentSize(box.size);
        return n;
    }
    FillNode() = default;
    void draw(Renderer& r, const Affine& world, uint8_t opacity) override {
        r.fillRect(world, getContentSize(), Color4B{color_.r, color_.g, color_.b, uint8_t(color_.a * opacity / 255)});
    }

private:
    Color4B color_;
};

// 32 x 32: a colour ramp across, with the right half fading out to transparent.
Texture* rampTexture() {
    const int n = 32;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &px[(y * n + x) * 4];
            p[0] = uint8_t(x * 8);
            p[1] = uint8_t(255 - y * 8);
            p[2] = 90;
            p[3] = x < n / 2 ? 255 : uint8_t(255 - (x - n / 2) * 16);
        }
    return Texture::createFromPixels(n, n, px.data());
}

struct Pixel {
    uint8_t r, g, b, a;
};

Pixel at(const std::vector<uint8_t>& rgba, int width, int x, int yFromTop) {
    const uint8_t* p = &rgba[(std::size_t(yFromTop) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool readPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> bytes;
    return FileUtils::getInstance()->getDataFromFile(path, bytes) && decodeImage(bytes, w, h, rgba);
}

class RenderTextureTest : public harness::EngineTest {
protected:
    void SetUp() override {
        harness::EngineTest::SetUp();
        canvas_ = Canvas::createHeadless({float(kW), float(kH)});
        ASSERT_NE(canvas_, nullptr);
        view_ = std::make_unique<View>("test", Size{float(kW), float(kH)});
        view_->setDesignResolutionSize(float(kW), float(kH), ResolutionPolicy::ShowAll);
        director().setRenderer(&canvas_->renderer());
    }
    void TearDown() override {
        director().setRenderer(nullptr);
        harness::EngineTest::TearDown();
        canvas_.reset();
    }

    // The running scene: a holder that moves, scales and fades what it holds, and inside it the
    // "screen" layer that gets drawn into the target, so the target must apply the ancestors.
    Layer* buildScene() {
        Scene* scene = Scene::create();
        Node* holder = Node::create();
        holder->setPosition(30.f, 40.f);
        holder->setScale(1.25f);
        holder->setOpacity(200);
        holder->setCascadeOpacityEnabled(true);
        scene->addChild(holder);
        Layer* layer = Layer::create();
        layer->setCascadeOpacityEnabled(true);
        holder->addChild(layer);
        layer->addChild(FillNode::create({20, 60, 230, 255}, Rect(40.f, 60.f, 200.f, 300.f)));
        // Half-transparent red: partly over the blue, partly over nothing.
        layer->addChild(FillNode::create({250, 10, 10, 128}, Rect(180.f, 300.f, 150.f, 150.f)));
        // A group that does not pass the fade on: what it holds is drawn opaque.
        Node* solid = Node::create();
        layer->addChild(solid, 1);
        solid->addChild(FillNode::create({40, 200, 90, 255}, Rect(380.f, 650.f, 100.f, 150.f)));
        Sprite* s = Sprite::create();
        s->setTexture(rampTexture());
        s->setPosition(300.f, 620.f);
        s->setScale(3.f);
        solid->addChild(s);
        director().runWithScene(scene);
        return layer;
    }

    std::vector<uint8_t> drawFrame() {
        canvas_->beginFrame(*view_);
        director().drawScene();
        canvas_->endFrame();
        int w = 0, h = 0;
        std::vector<uint8_t> px = canvas_->readPixels(w, h);
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        return px;
    }

    // Keeps the pictures for a look when VELUMINE_TEST_PICTURES names a folder.
    static void keepPicture(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
        if (const char* dir = std::getenv("VELUMINE_TEST_PICTURES")) writePng(std::string(dir) + "/" + name, w, h, rgba);
    }

    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<View> view_;
};

struct Saved {
    int calls = 0;
    RenderTexture* target = nullptr;
    std::string path;
};

TEST_F(RenderTextureTest, SavedPictureMatchesTheFrameWithTransparencyKept) {
    Layer* layer = buildScene();
    const std::vector<uint8_t> frame = drawFrame();

    RenderTexture* rt = RenderTexture::create(kW, kH);
    ASSERT_NE(rt, nullptr);
    rt->begin();
    rt->visit(layer);
    rt->end();
    Saved saved;
    EXPECT_TRUE(rt->saveToFile("share_3.png", [&saved](RenderTexture* t, const std::string& path) {
        ++saved.calls;
        saved.target = t;
        saved.path = path;
    }));
    EXPECT_EQ(saved.calls, 0) << "the callback waits for the frame loop";
    frames(1);
    ASSERT_EQ(saved.calls, 1);
    EXPECT_EQ(saved.target, rt);
    EXPECT_EQ(saved.path, dataDir() + "share_3.png");
    frames(2);
    EXPECT_EQ(saved.calls, 1) << "the callback runs once";
    EXPECT_FALSE(fs::exists(saved.path + ".tmp"));

    int w = 0, h = 0;
    std::vector<uint8_t> png;
    ASSERT_TRUE(readPng(saved.path, w, h, png));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    keepPicture("share_3.png", w, h, png);
    keepPicture("frame.png", w, h, frame);

    // Laid over black, the picture is the frame: exact where it is opaque, within rounding where
    // its alpha was divided out.
    std::size_t opaque = 0, clear = 0, partial = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = at(png, w, x, y), f = at(frame, w, x, y);
            // The frame's own alpha is not kept (SDL's integer blending leaves 253 and so on in
            // it): only its colour is what the screen shows.
            if (p.a == 255) {
                ++opaque;
                ASSERT_TRUE(p.r == f.r && p.g == f.g && p.b == f.b) << "at " << x << "," << y;
            } else if (p.a == 0) {
                ++clear;
                ASSERT_TRUE(f.r == 0 && f.g == 0 && f.b == 0) << "at " << x << "," << y;
            } else {
                ++partial;
                auto over = [&](uint8_t c) { return int((c * p.a + 127) / 255); };
                ASSERT_NEAR(over(p.r), f.r, 1) << "at " << x << "," << y;
                ASSERT_NEAR(over(p.g), f.g, 1) << "at " << x << "," << y;
                ASSERT_NEAR(over(p.b), f.b, 1) << "at " << x << "," << y;
            }
        }
    EXPECT_GT(opaque, 20000u);
    EXPECT_GT(partial, 50000u);
    EXPECT_GT(clear, std::size_t(w) * h / 2);

    // The half-transparent red over nothing: straight red in the file, alpha 128 x 200/255.
    // Its box (180..330, 300..450) in the layer lands at 30 + 1.25 x, 40 + 1.25 y.
    const int rx = int(30 + 1.25f * 300.f), ryUp = int(40 + 1.25f * 420.f);
    const Pixel red = at(png, w, rx, kH - 1 - ryUp);
    EXPECT_NEAR(red.a, 128 * 200 / 255, 1);
    EXPECT_NEAR(red.r, 250, 2);
    EXPECT_NEAR(red.g, 10, 2);
    // The blue box alone, faded by the holder.
    const int bx = int(30 + 1.25f * 100.f), byUp = int(40 + 1.25f * 100.f);
    const Pixel blue = at(png, w, bx, kH - 1 - byUp);
    EXPECT_NEAR(blue.a, 200, 1);
    EXPECT_NEAR(blue.b, 230, 2);
    // Outside everything.
    EXPECT_EQ(at(png, w, 5, 5).a, 0);
}

TEST_F(RenderTextureTest, FrameStillDrawsTheSameAfterATargetUsedItsPictures) {
    // A target's renderer takes over the textures' cached copies; the frame must make its own
    // again, both while the target lives and after it is gone.
    Layer* layer = buildScene();
    const std::vector<uint8_t> before = drawFrame();
    RefPtr<RenderTexture> kept(RenderTexture::create(kW, kH));
    kept->begin();
    kept->visit(layer);
    kept->end();
    EXPECT_TRUE(drawFrame() == before);

    RenderTexture* gone = RenderTexture::create(kW, kH);
    gone->begin();
    gone->visit(layer);
    gone->end();
    AutoreleasePool::drain();  // `gone` is destroyed here, its renderer with it
    EXPECT_TRUE(drawFrame() == before);
    kept->begin();
    kept->visit(layer);
    kept->end();
    EXPECT_TRUE(drawFrame() == before);
}

TEST_F(RenderTextureTest, DetachedSpriteAloneAtTheCanvasCentre) {
    // The closing share: a sprite made for the picture, in no scene, drawn alone.
    Sprite* s = Sprite::create("particles/dot.png");
    ASSERT_NE(s->getTexture(), nullptr);
    s->setPosition(320.f, 568.f);
    s->setScale(10.f);  // 4 x 4 picture -> 40 x 40 pixels
    RenderTexture* rt = RenderTexture::create(kW, kH);
    rt->begin();
    rt->visit(s);
    rt->end();
    const std::vector<uint8_t> px = rt->readPixels();
    ASSERT_EQ(px.size(), std::size_t(kW) * kH * 4);
    auto pixel = [&](int x, int yUp) { return at(px, kW, x, kH - 1 - yUp); };
    for (auto [x, y] : {std::pair{320, 568}, {301, 549}, {338, 586}}) {
        const Pixel p = pixel(x, y);
        EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255 && p.a == 255) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{298, 568}, {342, 568}, {320, 546}, {320, 590}, {0, 0}, {639, 1135}})
        EXPECT_EQ(pixel(x, y).a, 0) << x << "," << y;
}

TEST_F(RenderTextureTest, BeginClearsWhatWasDrawnBefore) {
    RenderTexture* rt = RenderTexture::create(16, 16);
    RefPtr<Node> box(FillNode::create({255, 255, 255, 255}, Rect(0.f, 0.f, 16.f, 16.f)));
    rt->begin();
    rt->visit(box.get());
    rt->end();
    EXPECT_EQ(rt->readPixels()[3], 255);
    rt->begin();
    rt->end();
    for (uint8_t b : rt->readPixels()) ASSERT_EQ(b, 0);
}

TEST_F(RenderTextureTest, DrawingOutsideBeginEndIsRefused) {
    RenderTexture* rt = RenderTexture::create(16, 16);
    RefPtr<Node> box(FillNode::create({255, 255, 255, 255}, Rect(0.f, 0.f, 16.f, 16.f)));
    rt->begin();
    rt->end();
    rt->visit(box.get());
    EXPECT_TRUE(logs().contains("outside begin()/end()"));
    for (uint8_t b : rt->readPixels()) ASSERT_EQ(b, 0);
}

TEST_F(RenderTextureTest, UnwritableFolderStillCallsBackWithThePath) {
    const std::string blocker = dataDir() + "blocker";
    std::ofstream(blocker) << "a regular file";
    FileUtils::getInstance()->setWritablePath(blocker + "/sub");
    RenderTexture* rt = RenderTexture::create(32, 32);
    rt->begin();
    rt->end();
    Saved saved;
    bool written = true;
    EXPECT_FALSE(rt->saveToFile("share_1.png", [&](RenderTexture* t, const std::string& path, bool ok) {
        ++saved.calls;
        saved.target = t;
        saved.path = path;
        written = ok;
    }));
    EXPECT_TRUE(logs().contains("share_1.png"));
    EXPECT_EQ(saved.calls, 0);
    frames(1);
    ASSERT_EQ(saved.calls, 1);
    EXPECT_EQ(saved.target, rt);
    EXPECT_EQ(saved.path, blocker + "/sub/share_1.png");
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(saved.path));
}

// On a full disk the write fails at its first block: the picture already there stays whole, no
// temporary is left, the caller and the callback both learn of it, and a retry with room works.
TEST_F(RenderTextureTest, FullDiskKeepsTheOldPictureAndReportsTheFailure) {
    const std::string folder = dataDir() + "full";
    harness::FullDisk disk(folder);
    SCOPED_TRACE("full through " + disk.how());
    FileUtils::getInstance()->setWritablePath(folder);
    RefPtr<Node> box(FillNode::create({0, 255, 0, 255}, Rect(0.f, 0.f, 64.f, 64.f)));
    RefPtr<RenderTexture> rt(RenderTexture::create(64, 64));  // kept across the frames below
    rt->begin();
    rt->end();
    ASSERT_TRUE(rt->saveToFile("share_1.png", nullptr));
    frames(1);
    const std::string path = folder + "/share_1.png";
    std::vector<uint8_t> old;
    ASSERT_TRUE(FileUtils::getInstance()->getDataFromFile(path, old));

    disk.fill();
    rt->begin();
    rt->visit(box.get());
    rt->end();
    int calls = 0;
    bool written = true;
    EXPECT_FALSE(rt->saveToFile("share_1.png", [&](RenderTexture*, const std::string&, bool ok) {
        ++calls;
        written = ok;
    }));
    EXPECT_FALSE(writePng(folder + "/shot.png", 64, 64, rt->readPixels()));
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(written);
    EXPECT_TRUE(logs().contains("share_1.png"));
    std::vector<uint8_t> now;
    ASSERT_TRUE(FileUtils::getInstance()->getDataFromFile(path, now));
    EXPECT_TRUE(now == old) << "the old picture was changed";
    std::vector<std::string> names;  // beside the filler a full tmpfs holds
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != ".filler") names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"share_1.png"}) << "a temporary was left behind";

    disk.drain();
    EXPECT_TRUE(rt->saveToFile("share_1.png", nullptr));
    int w = 0, h = 0;
    std::vector<uint8_t> png;
    ASSERT_TRUE(readPng(path, w, h, png));
    const Pixel p = at(png, w, 32, 32);
    EXPECT_TRUE(p.r == 0 && p.g == 255 && p.b == 0 && p.a == 255);
}

TEST_F(RenderTextureTest, SavingOverwritesAnEarlierPicture) {
    RenderTexture* rt = RenderTexture::create(8, 8);
    RefPtr<Node> box(FillNode::create({0, 255, 0, 255}, Rect(0.f, 0.f, 8.f, 8.f)));
    rt->begin();
    rt->end();
    rt->saveToFile("share_2.png", nullptr);  // no callback wanted: still fine
    rt->begin();
    rt->visit(box.get());
    rt->end();
    rt->saveToFile("share_2.png", nullptr);
    frames(1);
    int w = 0, h = 0;
    std::vector<uint8_t> png;
    ASSERT_TRUE(readPng(dataDir() + "share_2.png", w, h, png));
    ASSERT_EQ(w, 8);
    const Pixel p = at(png, w, 4, 4);
    EXPECT_TRUE(p.r == 0 && p.g == 255 && p.b == 0 && p.a == 255);
}

TEST_F(RenderTextureTest, TargetLivesUntilItsCallbackRan) {
    RenderTexture* rt = RenderTexture::create(8, 8);
    rt->begin();
    rt->end();
    int width = 0;
    uint32_t refs = 0;
    rt->saveToFile("keep.png", [&](RenderTexture* t, const std::string&) {
        width = t->getWidth();
        refs = t->referenceCount();
    });
    // The caller's reference goes with this frame's pool; only the queued callback holds it now.
    AutoreleasePool::drain();
    frames(1);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(refs, 1u);
}

TEST_F(RenderTextureTest, NoPictureOfNoSize) {
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-4, 4}}) {
        EXPECT_EQ(RenderTexture::create(w, h), nullptr) << w << "x" << h;
    }
    EXPECT_TRUE(logs().contains("cannot make a"));
}

}  // namespace
