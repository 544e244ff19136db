/*
 * Checks the rules for spawning, placing, tapping and queueing hearts as plain functions of their
 * arguments, with no scene or clock behind them. Times, slot tables, used places and the source of
 * draws are passed in, so the cases can pin exact boundaries. The queue and the places are fixed
 * arrays: -1 marks an unused queue entry, and a nonzero entry marks a place as used.
 */
#include "HeartRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int32_t kT = 1700000000;

// An empty queue is all -1, not all zero, because 0 is a valid slot number.
HeartRules::Queue emptyQueue() {
    HeartRules::Queue q;
    q.fill(-1);
    return q;
}

TEST(HeartRules, ANewHeartIsDueAfterItsIntervalCountedFromAStampNoLaterThanNow) {
    struct Case {
        int32_t createTime, now;
        bool review, tutorial, due;
    };
    // The interval is 6 seconds, or 3 when review or tutorial is set; both together do not shorten
    // it further, so 2 seconds is still too early.
    const Case cases[] = {
        {kT, kT + 5, false, false, false}, {kT, kT + 6, false, false, true},
        {kT, kT + 2, true, false, false},  {kT, kT + 3, true, false, true},
        {kT, kT + 3, false, true, true},   {kT, kT + 2, true, true, false},
        // A stamp ahead of the clock counts from now: a full interval, not until the clock catches up.
        {kT + 100, kT, false, false, false},
        // A stamp from long ago cannot wrap the difference.
        {std::numeric_limits<int32_t>::min(), kT, false, false, true},
    };
    for (const auto& c : cases) {
        // Widened before subtracting, since the difference from the lowest int32_t stamp does not
        // fit in 32 bits.
        SCOPED_TRACE(testing::Message() << "now - stamp " << int64_t(c.now) - c.createTime << " review " << c.review
                                        << " tutorial " << c.tutorial);
        EXPECT_EQ(HeartRules::isDue(c.createTime, c.now, c.review, c.tutorial), c.due);
    }
    EXPECT_EQ(HeartRules::spawnStamp(kT + 100, kT), kT);
    EXPECT_EQ(HeartRules::spawnStamp(kT - 100, kT), kT - 100);
}

TEST(HeartRules, HeartsOwedForTimeAwayStayWithinTheFreeSlots) {
    struct Case {
        double away;
        bool review;
        int freeSlots, owed;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 12 seconds away owe 12 / 6 = 2 hearts, or 12 / 3 = 6 under review, and 4.9 seconds owe none
    // because a part interval is dropped. Huge and infinite times are cut to the free slots;
    // negative and NaN times owe 0.
    const Case cases[] = {
        {12.0, false, 20, 2}, {12.0, true, 20, 6}, {4.9, false, 20, 0},  {1e12, false, 20, 20},
        {inf, true, 30, 30},  {-12.0, true, 20, 0}, {std::nan(""), false, 20, 0}, {100.0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "away " << c.away << " review " << c.review << " free " << c.freeSlots);
        EXPECT_EQ(HeartRules::heartsOwed(c.away, c.review, c.freeSlots), c.owed);
    }
}

TEST(HeartRules, TheLowestEmptySlotTakesTheNewHeart) {
    int a = 0;
    std::array<int*, HeartRules::kSlots> slots{};
    EXPECT_EQ(HeartRules::lowestEmptySlot(slots), 0);
    // The gap at slot 2 must win over the empty run from slot 4 on.
    slots[0] = slots[1] = slots[3] = &a;
    EXPECT_EQ(HeartRules::lowestEmptySlot(slots), 2);
    slots.fill(&a);
    EXPECT_EQ(HeartRules::lowestEmptySlot(slots), -1);
}

TEST(HeartRules, APlaceIsDrawnUntilAFreeOneComesUpOrTheDrawsRunOut) {
    HeartRules::Places used{};
    used[4] = used[7] = 1;
    // Draws land on 34 % 30 = 4 (taken), 7 (taken), then 61 % 30 = 1.
    std::vector<uint32_t> values = {34, 7, 61, 2};
    std::size_t next = 0;
    auto draw = [&] { return values[next++]; };
    EXPECT_EQ(HeartRules::drawFreePlace(used, draw), 1);
    EXPECT_EQ(next, 3u) << "stops at the first free place";

    used.fill(1);
    int draws = 0;
    EXPECT_EQ(HeartRules::drawFreePlace(used, [&] { return uint32_t(++draws); }), -1);
    EXPECT_EQ(draws, HeartRules::kPlaceDraws);

    used.fill(1);
    used[29] = 0;  // only the last place: found only by a draw that reaches it
    draws = 0;
    // The first draw is 1 * 29, and 29 % 30 = 29; a range one place short could not reach it.
    EXPECT_EQ(HeartRules::drawFreePlace(used, [&] { return uint32_t(++draws) * 29u; }), 29);
    EXPECT_EQ(draws, 1);
}

TEST(HeartRules, ATapHitsTheUnscaledPictureBoxEdgesIncluded) {
    // A 40 x 60 heart anchored at its bottom centre (100, 200): x 80..120, y 200..260.
    struct Case {
        int x, y;
        bool hit;
    };
    // The misses lie one unit beyond a single edge: 79 and 121 in x, 199 and 261 in y.
    const Case cases[] = {{80, 200, true},  {120, 260, true}, {100, 230, true},  {79, 230, false},
                          {121, 230, false}, {100, 199, false}, {100, 261, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(HeartRules::hits(100.f, 200.f, 40.f, 60.f, c.x, c.y), c.hit);
    }
}

TEST(HeartRules, TheTapQueueTakesEachSlotOnceAndHandsThemOutInOrder) {
    HeartRules::Queue q = emptyQueue();
    EXPECT_EQ(HeartRules::popFront(q), -1);
    EXPECT_EQ(q, emptyQueue()) << "an empty queue stays as it is";

    EXPECT_TRUE(HeartRules::enqueue(q, 5));
    EXPECT_TRUE(HeartRules::enqueue(q, 2));
    EXPECT_FALSE(HeartRules::enqueue(q, 5)) << "a heart already waiting is not queued (nor bounced) again";
    EXPECT_TRUE(HeartRules::enqueue(q, 9));
    // Removing from the middle must close the gap: 5, 2, 9 becomes 5, 9, so the pops below meet no
    // hole.
    HeartRules::removeSlot(q, 2);  // dropped before it took off
    EXPECT_EQ(HeartRules::popFront(q), 5);
    EXPECT_EQ(HeartRules::popFront(q), 9);
    EXPECT_EQ(HeartRules::popFront(q), -1);

    for (int i = 0; i < HeartRules::kSlots; ++i) ASSERT_TRUE(HeartRules::enqueue(q, i));
    // 99 is not in the queue, so the refusal comes from the lack of room and not from the
    // duplicate check.
    EXPECT_FALSE(HeartRules::enqueue(q, 99)) << "full";
    EXPECT_EQ(HeartRules::popFront(q), 0);
    EXPECT_EQ(q[HeartRules::kSlots - 2], 29);
    EXPECT_EQ(q[HeartRules::kSlots - 1], -1) << "the last entry empties as the rest move forward";
}

}  // namespace
