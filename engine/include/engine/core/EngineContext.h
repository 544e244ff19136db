// One engine world's moving parts: per-frame updates, timed actions, events, work handed over from
// other threads, and the services (settings, audio, clock, random). The Director owns one; a node
// reaches the one of the tree it is in (see Node::getContext).
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Scheduler.h"

namespace engine {

class Audio;
class Clock;
class Node;
class Random;
class UserDefault;

class EngineContext {
public:
    EngineContext();
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actions_; }
    EventDispatcher& getEventDispatcher() { return events_; }

    // --- services; each replaceable, real by default, made on first use ---
    // The settings store, in the writable folder ("settings.db").
    UserDefault& getUserDefault();
    void setUserDefault(std::unique_ptr<UserDefault> store);
    // Starts opening the settings store getUserDefault would make (from the writable folder set
    // now) on a worker, so that the first getUserDefault finds it open, or waits for the rest of
    // the opening. Nothing when a store is made or on its way, or where there are no threads (the
    // browser build).
    void openUserDefaultAhead();
    // Audio that only records what it was asked to play until a host installs a real one.
    Audio& getAudio();
    void setAudio(std::unique_ptr<Audio> audio);
    Clock& getClock();
    void setClock(std::unique_ptr<Clock> clock);
    Random& getRandom();
    void setRandom(std::unique_ptr<Random> random);

    // Queues fn for the start of this world's next frame. Safe from any thread.
    void runOnMainThread(std::function<void()> fn);
    // Runs what was queued so far (the frame loop's first step); work queued meanwhile waits.
    void runQueuedWork();
    // Whether work is waiting for the next frame. Any thread.
    bool hasQueuedWork() const;

    // Moves what `node` registered with `from` (its actions, as far as they got; its update; its
    // touch and key listeners) here. Called when a node's tree changes world.
    void adopt(Node* node, EngineContext& from);

private:
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher events_;
    mutable std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    std::unique_ptr<UserDefault> settings_;
    std::future<std::unique_ptr<UserDefault>> settingsAhead_;  // being opened (openUserDefaultAhead)
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Random> random_;
};

}  // namespace engine
