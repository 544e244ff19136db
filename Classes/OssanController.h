// The one in-memory holder of the player's progress (hearts in hand, experience, last spawn time)
// and of the table of hearts on the collection screen, with the rules that run that table.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "engine/core/Node.h"

class Ossan;

class OssanController : public engine::Node {
public:
    static constexpr int kSlots = 30;

    // The process's store, made (and initialised) on first use and after destroyInstance().
    static OssanController* getInstance();
    static void destroyInstance();
    // Saves the process's store when there is one that has loaded the saved progress, as the app
    // leaves the foreground or ends. A store that never loaded holds a fresh store's zeroes, which
    // must not overwrite the player's progress.
    static void saveIfLoaded();

    // Every slot empty, every queue entry -1, every place free, money 0, createTime = now.
    void initialize();
    // Under the lock: "ossan_create", "money", "now_exp", in this order, then a flush.
    void saveUserDefault();
    // Under the lock: reads the three values back; negative money or experience load as 0, and a
    // spawn stamp later than now (a clock moved back) loads as now.
    void loadUserDefault();
    // loadUserDefault() has run since initialize().
    bool hasLoaded() const { return loaded_; }

    // The hearts in hand as every screen shows them: the integer part of `money`, held within
    // 32 bits (a huge saved value shows the largest, not a wrapped negative), NaN as 0.
    static int32_t shownMoney(double money);
    int32_t shownMoney() const { return shownMoney(money); }

    // The heart in slot 0-29, or null; no range check.
    Ossan* getOssan(int slot) const { return ossanSlots[static_cast<std::size_t>(slot)]; }

    // --- the heart table ---
    // A new heart is due: more than 5 s since the last spawn, 2 s with a review or the tutorial.
    // A last spawn later than now (the clock was moved back) is taken as now.
    bool IsSetTiming();
    // Enters a new heart in the lowest free slot at a random free place; null when none is free.
    Ossan* createAndGetOssan(int32_t status);
    int32_t selectOssan() const { return 1; }
    // Queues and bounces every standing heart whose unscaled image box (its content size) holds
    // (x, y), in slot order; hearts taken, flying or collected ignore touches.
    void checkTouch(int x, int y);
    // Pops the front of the tap queue: the slot of the next heart to fly (now status 98), or -1.
    int getAtackShift();
    void setOssanStatus(int slot, int32_t status);
    // Sweeps the collected hearts off their panel.
    void clearOssan();
    // Credits the hearts due for the time away since "ossan_create" and adds them to `panel`;
    // nothing (the time stays owed) without a panel.
    void createTimeOssan(engine::Node* panel);
    // Drops every heart and stamps the moment of leaving in "ossan_create".
    void clearAllOssan();

    // Hearts on screen; not owned: each belongs to its panel, and every operation that takes a heart
    // off the panel empties its slot in the same step.
    std::array<Ossan*, kSlots> ossanSlots{};
    std::array<int32_t, kSlots> touchQueue{};  // slot indices, -1 = empty, packed at the front
    std::array<int32_t, kSlots> placeUsed{};   // entry p-1 is 1 while place p is taken
    int32_t ossanCount = 0;

    int32_t createTime = 0;  // seconds since the epoch of the last spawn
    double money = 0.0;      // hearts in hand, changed in steps of 1.0
    int32_t nowExp = 0;      // experience in the current scene
    bool bgmPlaying = false; // the main screen's music has been started (not saved)

    OssanController() = default;

protected:
    ~OssanController() override;

private:
    void freeSlot(int slot);
    std::mutex lock_;  // plain, not recursive: no operation holding it calls another that takes it
    bool loaded_ = false;
};
