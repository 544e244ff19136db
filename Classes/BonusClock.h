// The double-speed bonus as plain state and pure steps: 60 one-second ticks of frame time while it
// runs, then a cool-down of 3600 s on the wall clock. It knows no widgets and no settings store:
// each step hands back the new state and what the screen has to show, save and flush.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class BonusLook { Ready, Running, CoolingDown };

struct BonusState {
    bool on = false;           // running ("bo2bai")
    bool locked = false;       // running or cooling down ("bo2bai_last"); the button does nothing
    bool paused = false;       // ticks held (a text page opened during the bonus is on show)
    float secondsLeft = 0.f;   // of the running bonus ("2bai_siki")
    // Frame time gathered toward the next tick, seconds. Double, so sixty 1/60 s frames make a
    // whole second (in float they fall just short and each tick would come a frame late).
    double tickAccum = 0.0;
    double tickInterval = 1.0;  // seconds per tick
    int32_t stamp = 0;         // "2baitime": the bonus start, then its end; seconds since the epoch

    bool operator==(const BonusState&) const = default;
};

// What one step changed. Keys to save take their values from the new state.
struct BonusChanges {
    std::optional<BonusLook> look;           // the panel to show (the other two hidden)
    std::optional<std::string> runningText;  // "txt_time" of the running panel
    std::optional<std::string> coolDownText; // "txt_time" of the cool-down panel
    std::optional<bool> sparkle;             // true: restart the emission; false: stop it
    bool saveOn = false, saveLocked = false, saveSecondsLeft = false, saveStamp = false;
    bool flush = false;

    bool operator==(const BonusChanges&) const = default;
};

struct BonusStep {
    BonusState state;
    BonusChanges changes;
};

// The values as the settings store holds them; any of them may be out of range.
struct StoredBonus {
    bool on = false;
    bool locked = false;
    float secondsLeft = 0.f;
    int32_t stamp = 0;
};

namespace BonusClock {

constexpr float kBonusSeconds = 60.f;
constexpr int32_t kCoolDownSeconds = 3600;

// "%02d:%02d" of whole minutes and seconds; 60 -> "01:00", 3599 -> "59:59", 3700 -> "61:40".
// Below zero (or NaN) shows as "00:00".
std::string formatTime(float seconds);

// Seconds of cool-down left at `now` (may be 0 or less: over). A stamp more than an hour ahead of
// the clock cannot come from a clock merely set back: it counts as now. A cool-down whose hour
// would end past the clock's last second (2038-01-19) is over at once.
int32_t coolDownLeft(int32_t stamp, int32_t now);

// The main screen opens: picks up a running bonus with the seconds it had left (clamped to
// 0-60; NaN as 0), or a cool-down measured on the wall clock, which may have ended meanwhile.
// A bonus stored as running but not locked is not running.
BonusStep restore(const StoredBonus& stored, int32_t now);

// The bonus button. Nothing at all (no sound either: `accepted` false) while locked.
struct StartResult {
    bool accepted = false;
    BonusStep step;
};
StartResult start(const BonusState& state, int32_t now);

// One frame of `dt` seconds of frame time at wall-clock `now`: at most one tick, the rest of the
// frame carried over.
BonusStep step(const BonusState& state, float dt, int32_t now);

// Seconds of frame time step() can wait and still do the same (the rest to the next tick);
// infinity while ready or paused, when it counts nothing.
double quietFor(const BonusState& state);

// A finished share: a cool-down ends at once; a ready or running bonus is left as it is.
BonusStep shareFinished(const BonusState& state);

}  // namespace BonusClock
