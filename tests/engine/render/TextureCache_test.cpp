#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Ref.h"
#include "engine/render/Canvas.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

class TextureCacheTest : public harness::EngineTest {
protected:
    void TearDown() override {
        cache().setBudget(std::size_t(64) << 20);
        cache().removeAll();
        EngineTest::TearDown();
    }
    static TextureCache& cache() { return *TextureCache::getInstance(); }
    // A w x h picture of one grey level, written as a PNG in the test's data folder.
    std::string picture(const std::string& name, int w, int h, uint8_t grey) {
        std::vector<uint8_t> px(std::size_t(w) * h * 4, grey);
        std::string path = dataDir() + "/" + name;
        EXPECT_TRUE(writePng(path, w, h, px));
        return path;
    }
    static uint8_t firstByte(Texture* t) { return t ? t->pixels()[0] : 0; }
};

TEST_F(TextureCacheTest, AFileRewrittenDuringTheRunIsDecodedAgain) {
    struct Case {
        const char* what;
        int w, h;
        uint8_t grey;
    };
    // Same size and same byte count too: only the time stamp and the inode tell them apart.
    const Case rewrites[] = {{"another size", 4, 4, 90}, {"same size, other pixels", 4, 4, 30}};
    const std::string path = picture("p.png", 2, 2, 200);
    RefPtr<Texture> first = cache().addImage(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache().addImage(path), first.get()) << "unchanged: the same texture";
    for (const Case& c : rewrites) {
        SCOPED_TRACE(c.what);
        picture("p.png", c.w, c.h, c.grey);
        Texture* now = cache().addImage(path);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->getWidth(), c.w);
        EXPECT_EQ(firstByte(now), c.grey);
    }
    EXPECT_EQ(firstByte(first.get()), 200) << "a node still showing the old picture keeps it";
    EXPECT_EQ(cache().size(), 1u);
}

TEST_F(TextureCacheTest, AFileDamagedDuringTheRunIsNotServedFromTheCache) {
    const std::string path = picture("p.png", 2, 2, 200);
    ASSERT_NE(cache().addImage(path), nullptr);
    std::ofstream(path, std::ios::trunc) << "no longer a picture";
    EXPECT_EQ(cache().addImage(path), nullptr);
    EXPECT_TRUE(logs().contains("p.png"));
    std::filesystem::remove(path);
    EXPECT_EQ(cache().addImage(path), nullptr);
    EXPECT_EQ(cache().size(), 0u);
    EXPECT_EQ(cache().bytesHeld(), 0u);
}

TEST_F(TextureCacheTest, OverBudgetTheLeastRecentlyUsedPictureNoOneHoldsGoesFirst) {
    const std::string a = picture("a.png", 16, 16, 1), b = picture("b.png", 16, 16, 2),
                      c = picture("c.png", 16, 16, 3), d = picture("d.png", 16, 16, 4);
    const std::size_t one = 16 * 16 * 4;
    cache().setBudget(3 * one);
    RefPtr<Texture> held = cache().addImage(a);  // in use, like a sprite's picture
    const uint64_t bVersion = cache().addImage(b)->version();
    const uint64_t cVersion = cache().addImage(c)->version();
    AutoreleasePool::drain();
    cache().addImage(b);  // c is now the least recently used; a is older still, but held
    cache().addImage(d);
    AutoreleasePool::drain();
    EXPECT_EQ(cache().size(), 3u);
    EXPECT_LE(cache().bytesHeld(), 3 * one);
    EXPECT_EQ(cache().addImage(b)->version(), bVersion) << "b stayed";
    EXPECT_EQ(cache().addImage(a), held.get());
    EXPECT_NE(cache().addImage(c)->version(), cVersion) << "c went and was decoded again";
    AutoreleasePool::drain();

    // Pictures in use are never dropped, even when they alone pass the budget.
    RefPtr<Texture> alsoHeld = cache().addImage(d);
    cache().setBudget(one / 2);
    EXPECT_EQ(cache().size(), 2u);
    EXPECT_EQ(cache().addImage(a), held.get());
    EXPECT_EQ(cache().addImage(d), alsoHeld.get());
}

TEST_F(TextureCacheTest, MemoryPressureDropsOnlyPicturesNoOneHolds) {
    const std::string a = picture("a.png", 8, 8, 1), b = picture("b.png", 8, 8, 2);
    RefPtr<Texture> held = cache().addImage(a);
    cache().addImage(b);
    AutoreleasePool::drain();
    cache().removeUnused();
    EXPECT_EQ(cache().size(), 1u);
    EXPECT_EQ(cache().bytesHeld(), 8u * 8 * 4);
    EXPECT_EQ(cache().addImage(a), held.get());
}

}  // namespace
