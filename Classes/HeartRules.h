// The heart table's rules as plain values and pure steps: when a heart is due, how many are owed
// for time away, where a new heart goes, what a tap hits and how the tap queue moves. They know no
// nodes, settings store or clock: OssanController feeds them its table and the values it read,
// and applies what they hand back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace HeartRules {

constexpr int kSlots = 30;
constexpr int kPlaceDraws = 101;  // random places tried before a spawn gives up

using Queue = std::array<int32_t, kSlots>;   // slot indices, -1 = empty, packed at the front
using Places = std::array<int32_t, kSlots>;  // entry p-1 is 1 while place p is taken

// The last spawn as the rules count from it: a stamp later than `now` (the clock was moved back)
// is taken as now, so the next heart comes one interval later, not when the clock catches up.
int32_t spawnStamp(int32_t createTime, int32_t now);

// A new heart is due on screen: more than 2 s since `createTime` with a review or during the
// tutorial, else more than 5 s. Hearts already on screen do not count.
bool isDue(int32_t createTime, int32_t now, bool review, bool tutorial);

// Whole hearts owed for `away` seconds (as a double: a far-past stamp cannot overflow), one per
// 2 s with a review, else per 5 s, at most `freeSlots`. Negative or NaN time owes none.
int heartsOwed(double away, bool review, int freeSlots);

// The lowest slot not holding a heart, or -1 when all are taken.
template <class T>
int lowestEmptySlot(const std::array<T*, kSlots>& slots) {
    for (int i = 0; i < kSlots; ++i)
        if (!slots[static_cast<std::size_t>(i)]) return i;
    return -1;
}

// Draws places from `draw` (uniform 32-bit values; place index = value mod 30) until one is free,
// at most kPlaceDraws times: its index 0-29, or -1 when every draw found its place taken.
int drawFreePlace(const Places& used, const std::function<uint32_t()>& draw);

// A tap at whole design points (x, y) hits a heart at (px, py) (its anchor, the bottom centre)
// whose unscaled picture is w x h: px - w/2 <= x <= px + w/2 and py <= y <= py + h, edges included.
bool hits(float px, float py, float w, float h, int x, int y);

// Queues `slot` in the first empty entry unless it already stands in the queue. True when it was
// queued now (the heart then bounces); false when it was there already or the queue is full.
bool enqueue(Queue& queue, int32_t slot);

// Takes the front entry off, moving the rest forward: the slot, or -1 for an empty queue.
int32_t popFront(Queue& queue);

// Drops every entry naming `slot`, keeping the others packed at the front in their order.
void removeSlot(Queue& queue, int32_t slot);

}  // namespace HeartRules
