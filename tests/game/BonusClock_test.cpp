#include "BonusClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int32_t kT = 1700000000;

// Frames stepped through the bonus as the main screen does, the wall clock moving with frame time;
// collects every text the button would show.
struct Frames {
    BonusState state;
    double wall = kT;
    std::vector<std::string> running, coolDown;
    std::vector<BonusChanges> changes;

    int32_t now() const { return static_cast<int32_t>(std::floor(wall)); }
    void apply(const BonusStep& r) {
        state = r.state;
        if (r.changes.runningText) running.push_back(*r.changes.runningText);
        if (r.changes.coolDownText) coolDown.push_back(*r.changes.coolDownText);
        if (!(r.changes == BonusChanges{})) changes.push_back(r.changes);
    }
    void press() {
        auto r = BonusClock::start(state, now());
        ASSERT_TRUE(r.accepted);
        apply(r.step);
    }
    void frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) {
            wall += dt;
            apply(BonusClock::step(state, dt, now()));
        }
    }
};

TEST(BonusClock, TimeFormat) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float v; const char* text; } cases[] = {
        {60.f, "01:00"}, {59.f, "00:59"}, {0.f, "00:00"}, {3599.f, "59:59"}, {3600.f, "60:00"},
        {3700.f, "61:40"}, {22.5f, "00:22"}, {-1.f, "00:00"}, {nan, "00:00"}, {1e30f, "1440:00"},
    };
    for (auto c : cases) EXPECT_EQ(BonusClock::formatTime(c.v), c.text) << c.v;
}

TEST(BonusClock, AFreshBonusCountsDownSixtyTicksThenCoolsDownFromItsEnd) {
    Frames run;
    run.press();
    EXPECT_EQ(run.running, std::vector<std::string>{"01:00"});
    EXPECT_EQ(run.changes.back().look, BonusLook::Running);
    EXPECT_EQ(run.changes.back().sparkle, true);
    EXPECT_TRUE(run.state.on && run.state.locked);
    EXPECT_EQ(run.state.stamp, kT);

    run.frames(59);  // just short of the first tick
    EXPECT_EQ(run.running.size(), 1u);
    run.frames(1);
    EXPECT_EQ(run.running.back(), "00:59");
    EXPECT_TRUE(run.changes.back().saveSecondsLeft && run.changes.back().flush);

    run.frames(59 * 60);
    ASSERT_EQ(run.running.size(), 61u);
    for (int i = 0; i <= 60; ++i) EXPECT_EQ(run.running[i], BonusClock::formatTime(60.f - i)) << i;
    const BonusChanges& end = run.changes.back();
    EXPECT_EQ(end.look, BonusLook::CoolingDown);
    EXPECT_EQ(end.sparkle, false);
    EXPECT_EQ(end.coolDownText, "60:00");
    EXPECT_TRUE(end.saveOn && end.saveStamp && end.flush);
    EXPECT_FALSE(run.state.on);
    EXPECT_TRUE(run.state.locked);
    EXPECT_EQ(run.state.stamp, run.now());  // counted from the end, not the start
    const int32_t ended = run.now();

    run.frames(60);
    EXPECT_EQ(run.coolDown.back(), "59:59");
    run.frames(60 * 3598);
    EXPECT_TRUE(run.state.locked);
    run.frames(60);
    EXPECT_FALSE(run.state.locked);
    EXPECT_EQ(run.changes.back().look, BonusLook::Ready);
    EXPECT_TRUE(run.changes.back().saveLocked && run.changes.back().flush);
    EXPECT_NEAR(run.now() - ended, 3600, 1);
}

TEST(BonusClock, ALongFrameGivesOneTickAndCarriesTheRest) {
    Frames run;
    run.press();
    run.frames(1, 2.5f);
    EXPECT_EQ(run.running.back(), "00:59");
    EXPECT_DOUBLE_EQ(run.state.tickAccum, 1.5);
    run.frames(1);
    EXPECT_EQ(run.running.back(), "00:58");
    run.frames(28);  // the half second left plus 29 frames: still short of the next tick
    EXPECT_EQ(run.running.size(), 3u);
    run.frames(1);
    EXPECT_EQ(run.running.back(), "00:57");
}

TEST(BonusClock, PausedTicksNothingAndLosesNoSeconds) {
    Frames run;
    run.press();
    run.frames(90);  // 00:59, half a second toward the next
    run.state.paused = true;
    run.frames(600);
    EXPECT_EQ(run.running.back(), "00:59");
    EXPECT_FLOAT_EQ(run.state.secondsLeft, 59.f);
    run.state.paused = false;
    run.frames(30);
    EXPECT_EQ(run.running.back(), "00:58");
}

TEST(BonusClock, ButtonAndShareByState) {
    BonusState ready, running, cooling;
    running.on = running.locked = true;
    running.secondsLeft = 30.f;
    cooling.locked = true;
    cooling.stamp = kT - 10;
    struct Case { const char* name; BonusState s; bool accepted; bool shareEnds; } cases[] = {
        {"ready", ready, true, false}, {"running", running, false, false}, {"cooling", cooling, false, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pressed = BonusClock::start(c.s, kT);
        EXPECT_EQ(pressed.accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(pressed.step.state, c.s);
            EXPECT_EQ(pressed.step.changes, BonusChanges{});
        }
        auto shared = BonusClock::shareFinished(c.s);
        if (c.shareEnds) {
            EXPECT_FALSE(shared.state.locked);
            EXPECT_EQ(shared.changes.look, BonusLook::Ready);
            EXPECT_TRUE(shared.changes.saveLocked && shared.changes.flush);
        } else {
            EXPECT_EQ(shared.state, c.s);
            EXPECT_EQ(shared.changes, BonusChanges{});
        }
    }
}

TEST(BonusClock, RestoreFromStoredValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        StoredBonus stored;
        std::optional<BonusLook> look;
        bool on, locked;
        float left;          // of a running bonus
        const char* coolText;  // nullptr: none
        int32_t stamp;       // the stamp the cool-down goes on from
        bool saves;          // something was saved and flushed
    } cases[] = {
        {"nothing stored", {}, std::nullopt, false, false, 0.f, nullptr, 0, false},
        {"23 s left, a day later", {true, true, 23.f, kT - 86400}, BonusLook::Running, true, true, 23.f, nullptr,
         kT - 86400, false},
        {"cooling, 100 s in", {false, true, 0.f, kT - 100}, BonusLook::CoolingDown, false, true, 0.f, "58:20",
         kT - 100, false},
        {"clock set back 100 s", {false, true, 0.f, kT + 100}, BonusLook::CoolingDown, false, true, 0.f, "61:40",
         kT + 100, false},
        {"more than an hour passed", {false, true, 0.f, kT - 3601}, BonusLook::Ready, false, false, 0.f, "00:00",
         kT - 3601, true},
        {"exactly an hour", {false, true, 0.f, kT - 3600}, BonusLook::Ready, false, false, 0.f, "00:00", kT - 3600,
         true},
        {"stamp far ahead", {false, true, 0.f, big}, BonusLook::CoolingDown, false, true, 0.f, "60:00", kT, true},
        {"stamp far back", {false, true, 0.f, small}, BonusLook::Ready, false, false, 0.f, "00:00", small, true},
        {"negative seconds", {true, true, -5.f, kT}, BonusLook::Running, true, true, 0.f, nullptr, kT, false},
        {"huge seconds", {true, true, 1e30f, kT}, BonusLook::Running, true, true, 60.f, nullptr, kT, false},
        {"NaN seconds", {true, true, nan, kT}, BonusLook::Running, true, true, 0.f, nullptr, kT, false},
        {"running but not locked", {true, false, 30.f, kT}, std::nullopt, false, false, 0.f, nullptr, kT, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        BonusStep r = BonusClock::restore(c.stored, kT);
        EXPECT_EQ(r.changes.look, c.look);
        EXPECT_EQ(r.state.on, c.on);
        EXPECT_EQ(r.state.locked, c.locked);
        EXPECT_FALSE(r.state.paused);
        EXPECT_DOUBLE_EQ(r.state.tickInterval, 1.0);
        if (c.on) {
            EXPECT_FLOAT_EQ(r.state.secondsLeft, c.left);
        }
        EXPECT_EQ(r.changes.sparkle, c.on ? std::optional<bool>(true) : std::nullopt);
        EXPECT_FALSE(r.changes.runningText.has_value());  // the scene file's text until the first tick
        EXPECT_EQ(r.changes.coolDownText, c.coolText ? std::optional<std::string>(c.coolText) : std::nullopt);
        EXPECT_EQ(r.state.stamp, c.stamp);
        EXPECT_EQ(r.changes.flush, c.saves);
    }
}

TEST(BonusClock, DamagedValuesStillEndOnTime) {
    // A running bonus restored with nothing (or NaN) left ends at its first tick, showing 00:00.
    for (float left : {0.f, -5.f, std::numeric_limits<float>::quiet_NaN()}) {
        Frames run;
        run.apply(BonusClock::restore({true, true, left, kT}, run.now()));
        run.frames(60);
        EXPECT_FALSE(run.state.on) << left;
        EXPECT_EQ(run.running, std::vector<std::string>{"00:00"});
    }
    // A stamp far ahead is locked for no more than an hour from now.
    Frames run;
    run.apply(BonusClock::restore({false, true, 0.f, std::numeric_limits<int32_t>::max()}, run.now()));
    run.frames(60 * 3601);
    EXPECT_FALSE(run.state.locked);
    // The clock moved back by hours during a cool-down: the stamp follows, the wait stays an hour.
    Frames back;
    back.apply(BonusClock::restore({false, true, 0.f, kT - 10}, back.now()));
    back.wall -= 5 * 3600;
    back.frames(60);
    EXPECT_EQ(back.coolDown.back(), "60:00");
    EXPECT_EQ(back.state.stamp, back.now());
    EXPECT_TRUE(back.changes.back().saveStamp && back.changes.back().flush);
}

// The wall clock stops at the last 32-bit second. A cool-down whose hour would end past it ends
// at once (else it froze for ever); one whose hour ends on that second still runs its hour.
TEST(BonusClock, ACoolDownRunningPastTheClocksEndEndsAtOnce) {
    constexpr int32_t kEnd = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        int32_t stamp, now;
        int32_t left;  // at `now`
    } cases[] = {
        {"the hour ends on the clock's last second", kEnd - 3600, kEnd - 3600, 3600},
        {"the hour ends a second past it", kEnd - 3599, kEnd - 3599, 0},
        {"started on the last second", kEnd, kEnd, 0},
        {"started before, the clock stopped since", kEnd - 10, kEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BonusClock::coolDownLeft(c.stamp, c.now), c.left);
        const BonusStep restored = BonusClock::restore({false, true, 0.f, c.stamp}, c.now);
        EXPECT_EQ(restored.state.locked, c.left > 0);
        // Stepped with the clock stuck at its end, every cool-down is over within a tick.
        BonusState s = restored.state;
        for (int tick = 0; tick < 2 && s.locked; ++tick) s = BonusClock::step(s, 1.f, kEnd).state;
        EXPECT_FALSE(s.locked);
    }
    // A bonus that runs out once the clock has stopped leaves no frozen cool-down behind.
    BonusStep started = BonusClock::start(BonusState{}, kEnd - 30).step;
    BonusState s = started.state;
    for (int tick = 0; tick < 60; ++tick) s = BonusClock::step(s, 1.f, kEnd).state;
    ASSERT_FALSE(s.on);
    s = BonusClock::step(s, 1.f, kEnd).state;
    EXPECT_FALSE(s.locked);
}

}  // namespace

// The window sleeps quietFor() between frames on a still main screen: stepped that way, the bonus
// shows the same texts, with the same state at the end, as stepped every frame.
TEST(BonusClock, SteppedOnlyWhenNotQuietItShowsWhatEveryFrameShows) {
    Frames every, sparse;
    every.press();
    sparse.press();
    const double total = 75.0;  // the whole bonus and a quarter of a minute of cool-down
    every.frames(int(total * 60));
    for (double t = 0; t < total - 1e-6;) {
        const double quiet = BonusClock::quietFor(sparse.state);
        ASSERT_GT(quiet, 0.0);
        const double dt = std::min(quiet, total - t);
        sparse.frames(1, float(dt));
        t += dt;
    }
    EXPECT_EQ(sparse.running, every.running);
    EXPECT_EQ(sparse.coolDown, every.coolDown);
    EXPECT_EQ(sparse.state.locked, every.state.locked);
    EXPECT_FLOAT_EQ(sparse.state.secondsLeft, every.state.secondsLeft);

    const double never = std::numeric_limits<double>::infinity();
    EXPECT_EQ(BonusClock::quietFor(BonusState{}), never) << "ready: nothing counts";
    BonusState paused = every.state;
    paused.paused = true;
    EXPECT_EQ(BonusClock::quietFor(paused), never);
}
