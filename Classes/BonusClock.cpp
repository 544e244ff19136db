#include "BonusClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace BonusClock {

namespace {

// Keeps the integer conversions defined whatever a damaged store held.
constexpr float kLongestShown = 24.f * 3600.f;

// A stamp more than an hour ahead counts as now, and is saved so from then on.
void settleStamp(BonusState& s, int32_t now, BonusChanges& c) {
    if (static_cast<int64_t>(s.stamp) - now <= kCoolDownSeconds) return;
    s.stamp = now;
    c.saveStamp = true;
}

}  // namespace

std::string formatTime(float seconds) {
    float v = seconds;
    if (!(v > 0.f)) v = 0.f;  // also NaN
    if (v > kLongestShown) v = kLongestShown;
    const int minutes = static_cast<int>(std::floor(v / 60.f));
    int secs = static_cast<int>(std::floor(v));
    if (secs > 59) secs -= minutes * 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, secs);
    return buf;
}

int32_t coolDownLeft(int32_t stamp, int32_t now) {
    // The wall clock stops at its last 32-bit second: an hour that would end past it never ends,
    // so it ends at once.
    if (static_cast<int64_t>(stamp) + kCoolDownSeconds > std::numeric_limits<int32_t>::max()) return 0;
    const int64_t ahead = static_cast<int64_t>(stamp) - now;
    if (ahead > kCoolDownSeconds) return kCoolDownSeconds;
    const int64_t left = ahead + kCoolDownSeconds;
    return left > 0 ? static_cast<int32_t>(left) : 0;
}

BonusStep restore(const StoredBonus& stored, int32_t now) {
    BonusStep r;
    BonusState& s = r.state;
    BonusChanges& c = r.changes;
    s.tickInterval = 1.0;
    s.locked = stored.locked;
    s.on = stored.on && stored.locked;
    s.stamp = stored.stamp;
    if (stored.on && !stored.locked) c.saveOn = true;  // a half-saved start: not running after all
    if (s.on) {
        float left = stored.secondsLeft;
        if (!(left > 0.f)) left = 0.f;
        if (left > kBonusSeconds) left = kBonusSeconds;
        s.secondsLeft = left;
        c.look = BonusLook::Running;
        c.sparkle = true;
        // The running text keeps the scene file's until the first tick.
    } else if (s.locked) {
        settleStamp(s, now, c);
        const int32_t left = coolDownLeft(s.stamp, now);
        c.look = BonusLook::CoolingDown;
        if (left <= 0) {
            s.locked = false;
            c.saveLocked = true;
            c.look = BonusLook::Ready;
        }
        c.coolDownText = formatTime(static_cast<float>(left));
    }
    c.flush = c.saveOn || c.saveLocked || c.saveStamp;
    s.paused = false;
    return r;
}

StartResult start(const BonusState& state, int32_t now) {
    StartResult r;
    r.step.state = state;
    if (state.locked) return r;
    r.accepted = true;
    BonusState& s = r.step.state;
    BonusChanges& c = r.step.changes;
    s.on = true;
    s.locked = true;
    s.stamp = now;
    s.secondsLeft = kBonusSeconds;
    s.tickAccum = 0.0;
    c.saveOn = c.saveLocked = c.saveStamp = c.saveSecondsLeft = true;
    c.flush = true;
    c.sparkle = true;
    c.look = BonusLook::Running;
    c.runningText = formatTime(kBonusSeconds);
    return r;
}

BonusStep step(const BonusState& state, float dt, int32_t now) {
    BonusStep r{state, {}};
    BonusState& s = r.state;
    BonusChanges& c = r.changes;
    if (s.paused || !s.locked) return r;  // ready: nothing to count
    s.tickAccum += dt;
    if (s.tickAccum < s.tickInterval) return r;
    s.tickAccum -= s.tickInterval;  // one tick a frame at most; the rest carries over
    if (s.on) {
        s.secondsLeft -= 1.f;
        c.runningText = formatTime(s.secondsLeft);
        c.saveSecondsLeft = true;
        if (!(s.secondsLeft > 0.f)) {
            s.on = false;
            s.tickAccum = 0.0;
            s.stamp = now;
            c.saveOn = c.saveStamp = true;
            c.look = BonusLook::CoolingDown;
            c.sparkle = false;
            c.coolDownText = formatTime(static_cast<float>(kCoolDownSeconds));
        }
        c.flush = true;
        return r;
    }
    settleStamp(s, now, c);
    const int32_t left = coolDownLeft(s.stamp, now);
    c.flush = c.saveStamp;
    if (left <= 0) {
        s.locked = false;
        c.saveLocked = true;
        c.flush = true;
        c.look = BonusLook::Ready;
    }
    c.coolDownText = formatTime(static_cast<float>(left));
    return r;
}

double quietFor(const BonusState& s) {
    if (s.paused || !s.locked) return std::numeric_limits<double>::infinity();
    return std::max(0.0, s.tickInterval - s.tickAccum);
}

BonusStep shareFinished(const BonusState& state) {
    BonusStep r{state, {}};
    if (state.on || !state.locked) return r;
    r.state.locked = false;
    r.changes.saveLocked = true;
    r.changes.flush = true;
    r.changes.look = BonusLook::Ready;
    return r;
}

}  // namespace BonusClock
