/*
 * Runs the heart store against saved settings, a movable clock and a plain panel node. Hearts are
 * created in a table of 30 slots, shown on the panel, queued by taps, taken from the queue in
 * order and swept away once collected. The table, the queue, the used places and the spawn stamp
 * must stay in step, and the tests look at them after spawning, tapping and clearing. Several
 * cases destroy the controller instance to begin with an empty store, while the settings stay.
 */
#include <gtest/gtest.h>

#include <limits>

#include "GameHarness.h"
#include "Ossan.h"
#include "SettingsKeys.h"
#include "engine/core/Scene.h"

namespace {

class OssanControllerTest : public harness::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = engine::Scene::create();
        director().runWithScene(scene);
        panel = engine::Node::create();
        scene->addChild(panel);
    }
    // Spawns n hearts straight into the panel, as the collection scene does.
    void spawn(int n) {
        for (int i = 0; i < n; ++i) {
            Ossan* h = store().createAndGetOssan(1);
            // A failed ASSERT leaves this helper, not the test that called it.
            ASSERT_NE(h, nullptr);
            panel->addChild(h);
            // The place doubles as the drawing order, so the node order has to follow it.
            panel->reorderChild(h, h->place);
        }
    }
    void storeStamp(int32_t t) {
        settings().set(keys::kOssanCreate, t);
        settings().flush();
    }
    int heartsOnPanel() const { return static_cast<int>(panel->getChildrenCount()); }
    engine::Scene* scene = nullptr;
    engine::Node* panel = nullptr;
};

TEST_F(OssanControllerTest, FirstRunLoadsZeroesAndSaveLoadRoundTrips) {
    store().loadUserDefault();
    EXPECT_EQ(store().createTime, 0);
    EXPECT_EQ(store().money, 0.0);
    EXPECT_EQ(store().nowExp, 0);
    store().money = 7.0;
    store().nowExp = 12;
    // A stamp in the past, because loading turns a future one into now.
    store().createTime = now() - 3;
    store().saveUserDefault();
    // Durable: a next run, opening the file afresh, reads the three values.
    EXPECT_EQ(onDisk(keys::kMoney), 7.0);
    EXPECT_EQ(onDisk(keys::kNowExp), 12);
    EXPECT_EQ(onDisk(keys::kOssanCreate), now() - 3);
    OssanController::destroyInstance();
    EXPECT_EQ(store().money, 0.0);  // a fresh store until something loads
    store().loadUserDefault();
    EXPECT_EQ(store().money, 7.0);
    EXPECT_EQ(store().nowExp, 12);
    EXPECT_EQ(store().createTime, now() - 3);
}

TEST_F(OssanControllerTest, NegativeOrFutureValuesLoadSanely) {
    settings().set(keys::kMoney, -3.0);
    settings().set(keys::kNowExp, -1);
    settings().set(keys::kOssanCreate, now() + 1000);
    store().loadUserDefault();
    EXPECT_EQ(store().money, 0.0);
    EXPECT_EQ(store().nowExp, 0);
    // A clock moved back must not freeze spawning: the stamp reads as now.
    EXPECT_EQ(store().createTime, now());
    // Six seconds is the normal interval. Counted from the unclamped stamp, the next heart would
    // be 1006 seconds away.
    clock().advance(6);
    EXPECT_TRUE(store().IsSetTiming());
}

TEST_F(OssanControllerTest, MoneyIsShownAsItsIntegerPartWithin32Bits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    // The fraction is cut towards zero, so 7.9 gives 7 and -3.5 gives -3. Values beyond the
    // int32_t range stop at its ends and NaN gives 0, as converting such a double directly is
    // undefined in C++.
    struct Case { double money; int32_t shown; } cases[] = {
        {0.0, 0}, {7.0, 7}, {7.9, 7}, {-3.5, -3}, {2147483647.0, kMax}, {2147483646.9, 2147483646},
        {3e9, kMax}, {1e20, kMax}, {std::numeric_limits<double>::infinity(), kMax}, {-1e20, kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (auto c : cases) EXPECT_EQ(OssanController::shownMoney(c.money), c.shown) << c.money;
}

TEST_F(OssanControllerTest, SpawnTimingTable) {
    struct Case { bool review, tutorial; int after; bool due; } cases[] = {
        {false, false, 5, false}, {false, false, 6, true}, {true, false, 2, false},
        {true, false, 3, true},   {false, true, 2, false}, {false, true, 3, true},
    };
    for (auto c : cases) {
        settings().set(keys::kReviewCheck, c.review);
        settings().set(keys::kTmpTutorial, c.tutorial);
        store().createTime = now() - c.after;
        EXPECT_EQ(store().IsSetTiming(), c.due) << "review=" << c.review << " tutorial=" << c.tutorial
                                                << " after=" << c.after;
    }
}

TEST_F(OssanControllerTest, CreatedHeartsAreWellFormedAndTheTableStaysConsistent) {
    spawn(30);
    EXPECT_EQ(store().ossanCount, 30);
    std::array<bool, 31> seen{};
    for (int i = 0; i < 30; ++i) {
        Ossan* h = store().getOssan(i);
        ASSERT_NE(h, nullptr);
        EXPECT_GE(h->getPosition().x, 50);
        EXPECT_LE(h->getPosition().x, 549);
        EXPECT_GE(h->getPosition().y, 250);
        EXPECT_LE(h->getPosition().y, 949);
        EXPECT_FLOAT_EQ(h->getScale(), 0.8f);
        EXPECT_EQ(h->getAnchorPoint(), engine::Vec2(0.5f, 0.f));
        EXPECT_EQ(h->getLocalZOrder(), h->place);
        EXPECT_FALSE(seen[static_cast<std::size_t>(h->place)]) << "place used twice";
        seen[static_cast<std::size_t>(h->place)] = true;
    }
    int32_t before = store().createTime;
    // Far beyond the 6-second interval, so the missing heart below comes from the full table and
    // not from the timing.
    clock().advance(100);
    EXPECT_TRUE(store().IsSetTiming());
    EXPECT_EQ(store().createAndGetOssan(1), nullptr);  // full: due but nothing comes
    EXPECT_EQ(store().createTime, before);
    // Leaving a full screen restarts the interval at the sweep.
    store().setOssanStatus(4, Ossan::kCollected);
    store().clearOssan();
    EXPECT_EQ(store().ossanCount, 29);
    EXPECT_EQ(store().createTime, now());
    EXPECT_EQ(heartsOnPanel(), 29);
    EXPECT_EQ(store().getOssan(4), nullptr);
}

TEST_F(OssanControllerTest, CreditForTimeAwayTable) {
    // 12 seconds give 12 / 6 = 2 hearts, or 12 / 3 = 6 under review. 60 seconds would give 10, but
    // 25 hearts on screen leave 30 - 25 = 5 slots.
    struct Case { int32_t stampAgo; bool review; int onScreen; int credited; } cases[] = {
        {12, false, 10, 2}, {12, true, 10, 6}, {60, false, 25, 5}, {-50, false, 0, 0}, {4, false, 0, 0},
    };
    for (auto c : cases) {
        OssanController::destroyInstance();
        panel->removeAllChildren();
        spawn(c.onScreen);
        settings().set(keys::kReviewCheck, c.review);
        // createTimeOssan counts the time away from this saved stamp.
        storeStamp(now() - c.stampAgo);
        store().createTimeOssan(panel);
        EXPECT_EQ(store().ossanCount, c.onScreen + c.credited) << "ago=" << c.stampAgo << " review=" << c.review;
        EXPECT_EQ(heartsOnPanel(), c.onScreen + c.credited);
    }
}

TEST_F(OssanControllerTest, FirstRunAndCorruptedStampsCreditTheFreeSlotsOnly) {
    // Both stamps lie so far back that the credit is cut to 27, the slots left by 3 hearts;
    // subtracting the lowest int32_t from now does not fit in 32 bits.
    for (int32_t stamp : {0, std::numeric_limits<int32_t>::min()}) {
        OssanController::destroyInstance();
        panel->removeAllChildren();
        spawn(3);
        storeStamp(stamp);
        store().createTimeOssan(panel);
        EXPECT_EQ(store().ossanCount, 30) << "stamp=" << stamp;
    }
}

TEST_F(OssanControllerTest, TapQueuesOverlappingHeartsInSlotOrderAndOnlyOnce) {
    spawn(2);
    Ossan* a = store().getOssan(0);
    Ossan* b = store().getOssan(1);
    a->setPosition(200, 400);
    b->setPosition(230, 420);
    audio().take();
    store().checkTouch(215, 430);
    EXPECT_EQ(store().touchQueue[0], 0);
    EXPECT_EQ(store().touchQueue[1], 1);
    EXPECT_EQ(audio().take(), (std::vector<std::string>{"effect heart.mp3", "effect heart.mp3"}));
    store().checkTouch(215, 430);  // both still queued: no bounce, no sound
    EXPECT_TRUE(audio().take().empty());
    // Taking a slot from the queue also marks its heart as taken, and -1 reports an empty queue.
    EXPECT_EQ(store().getAtackShift(), 0);
    EXPECT_EQ(a->status, Ossan::kTaken);
    EXPECT_EQ(store().getAtackShift(), 1);
    EXPECT_EQ(store().getAtackShift(), -1);
    EXPECT_EQ(store().touchQueue[0], -1);
}

// Only a standing heart takes a tap: one taken, flying or collected would fly and pay again.
TEST_F(OssanControllerTest, OnlyStandingHeartsAreQueued) {
    spawn(1);
    Ossan* h = store().getOssan(0);
    h->setPosition(300, 500);
    for (int32_t status : {Ossan::kTaken, Ossan::kFlying, Ossan::kCollected, Ossan::kStanding}) {
        // An entry left from the case before would read as a hit here.
        store().touchQueue.fill(-1);
        h->status = status;
        audio().take();
        store().checkTouch(300, 510);
        bool standing = status == Ossan::kStanding;
        EXPECT_EQ(store().touchQueue[0] == 0, standing) << "status " << status;
        EXPECT_EQ(audio().take().size(), standing ? 1u : 0u) << "status " << status;
    }
}

TEST_F(OssanControllerTest, HitBoxEdgesAreInclusive) {
    spawn(1);
    Ossan* h = store().getOssan(0);
    h->setPosition(300, 500);
    // The tap box uses the picture's full size although the heart is drawn at 0.8. A 90 x 84
    // picture gives left = 300 - 45 = 255 and top = 500 + 84 = 584.
    engine::Size s = h->getTexture()->getContentSize();
    int left = static_cast<int>(300 - s.width / 2);
    int top = static_cast<int>(500 + s.height);
    struct Case { int x, y; bool hit; } cases[] = {
        {left, 500, true}, {300, 500, true}, {300, top, true}, {left - 1, 500, false}, {300, 499, false},
    };
    for (auto c : cases) {
        store().touchQueue.fill(-1);
        store().checkTouch(c.x, c.y);
        EXPECT_EQ(store().touchQueue[0] == 0, c.hit) << c.x << "," << c.y;
    }
}

TEST_F(OssanControllerTest, BounceReturnsToScale) {
    spawn(1);
    Ossan* h = store().getOssan(0);
    // The bounce takes the heart from 0.8 to 0.9 in 0.1 seconds and back in the next 0.1, so it
    // ends at the scale it started with.
    h->boyon();
    wait(0.1f);
    EXPECT_FLOAT_EQ(h->getScale(), 0.9f);
    wait(0.1f);
    EXPECT_FLOAT_EQ(h->getScale(), 0.8f);
}

TEST_F(OssanControllerTest, ClearAllDropsEverythingAndStampsTheLeave) {
    spawn(5);
    // One unit above the heart's bottom centre is inside its box, so slot 2 is queued when
    // everything is cleared.
    store().checkTouch(static_cast<int>(store().getOssan(2)->getPosition().x),
                       static_cast<int>(store().getOssan(2)->getPosition().y) + 1);
    int32_t kept = store().createTime;
    clock().advance(42);
    store().clearAllOssan();
    EXPECT_EQ(store().ossanCount, 0);
    EXPECT_EQ(heartsOnPanel(), 0);
    // Clearing writes the leaving time to the settings but keeps the stamp in memory, so the two
    // may differ afterwards.
    EXPECT_EQ(store().createTime, kept);
    EXPECT_EQ(settings().get(keys::kOssanCreate), now());
    // A heart dropped while queued must not make the next heart in its slot fly untapped.
    EXPECT_EQ(store().touchQueue[0], -1);
    // Places left marked as used would shrink the choice for later hearts.
    for (int32_t used : store().placeUsed) EXPECT_EQ(used, 0);
}

}  // namespace
