/*
 * Runs sprites and the texture cache against a small fixture folder and checks the results from
 * both ends. Some tests read the sprite's own state, its texture and content size. The drawing
 * tests put the sprite in the running scene, advance a frame and read back what the recording
 * renderer was asked to draw. The scene and renderer must be installed on the director before
 * frames run, which the fixture's set-up does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "RecordingRenderer.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

class SpriteTest : public harness::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // tests/fixtures/core/tiny.png is 3 x 2 pixels.
        useContent(harness::fixturesDir(), {"core"});
        scene = Scene::create();
        director().runWithScene(scene);
        director().setRenderer(&renderer);
    }
    void TearDown() override {
        // The director holds the address of a member of this fixture, so it must let go of it
        // before the fixture is destroyed.
        director().setRenderer(nullptr);
        EngineTest::TearDown();
    }
    Scene* scene = nullptr;
    harness::RecordingRenderer renderer;
};

TEST_F(SpriteTest, APictureGivesItsSizeAndIsDrawnWithTheNodesLook) {
    Sprite* s = Sprite::create("tiny.png");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(s->getContentSize(), (Size{3.f, 2.f}));
    EXPECT_EQ(s->getTexture()->getWidth(), 3);
    EXPECT_EQ(s->getTexture()->getHeight(), 2);
    scene->addChild(s);
    s->setOpacity(100);
    s->setColor({10, 20, 30});
    frames(1);
    const auto pictures = harness::pictureCalls(renderer);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].texture, s->getTexture());
    EXPECT_EQ(pictures[0].size, (Size{3.f, 2.f}));
    // Colour and opacity meet in one value: the RGB set on the node, with its opacity of 100 as
    // the alpha.
    EXPECT_EQ(pictures[0].color, (Color4B{10, 20, 30, 100}));
}

TEST_F(SpriteTest, AMissingPictureLogsItsNameAndLeavesAnEmptySprite) {
    Sprite* s = Sprite::create("no-such-picture.png");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(logs().contains("no-such-picture.png"));
    EXPECT_EQ(s->getTexture(), nullptr);
    EXPECT_EQ(s->getContentSize(), (Size{0.f, 0.f}));
    scene->addChild(s);
    frames(1);
    // The sprite is in the scene and visited, but without a texture it must issue no picture call.
    EXPECT_TRUE(harness::pictureCalls(renderer).empty());
}

TEST_F(SpriteTest, AMissingReplacementKeepsThePictureShown) {
    Sprite* s = Sprite::create("tiny.png");
    Texture* before = s->getTexture();
    EXPECT_FALSE(s->setTexture(std::string("gone.png")));
    EXPECT_TRUE(logs().contains("gone.png"));
    EXPECT_EQ(s->getTexture(), before);
    EXPECT_EQ(s->getContentSize(), (Size{3.f, 2.f}));
}

TEST_F(SpriteTest, TheCacheGivesOneTextureForOneFileWhateverNameReachesIt) {
    Texture* bare = TextureCache::getInstance()->addImage("tiny.png");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(TextureCache::getInstance()->addImage("tiny.png"), bare);
    EXPECT_EQ(TextureCache::getInstance()->addImage("core/tiny.png"), bare);
    // A bare name, a path below the content root and an absolute path must all resolve to one file
    // before the lookup, or the same pixels would be held several times.
    EXPECT_EQ(TextureCache::getInstance()->addImage(harness::fixturesDir() + "/core/tiny.png"), bare);
    Sprite* a = Sprite::create("tiny.png");
    Sprite* b = Sprite::create("core/tiny.png");
    EXPECT_EQ(a->getTexture(), bare);
    EXPECT_EQ(b->getTexture(), bare);
    // The cache keeps the texture past the frame, even with no sprite left.
    frames(2);
    EXPECT_EQ(TextureCache::getInstance()->addImage("tiny.png"), bare);
    EXPECT_EQ(bare->getWidth(), 3);
}

TEST_F(SpriteTest, AFileThatIsNotAPictureLogsAndGivesNoTexture) {
    // The fixture tree holds text files; one of them stands in for a broken picture.
    useContent(harness::fixturesDir() + "/core/files", {"first"});
    EXPECT_EQ(TextureCache::getInstance()->addImage("both.txt"), nullptr);
    EXPECT_TRUE(logs().contains("both.txt"));
    Sprite* s = Sprite::create("both.txt");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getTexture(), nullptr);
}

}  // namespace
