// Per-frame updates and timed actions, stepped once per frame by the director.
// Rule of the loop: what is added during a tick runs from the next tick; what finished or was
// removed is dropped after the tick. Only nodes that are running (in the running scene) advance.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace engine {

class Scheduler {
public:
    // Node::update(dt) each frame, in the order nodes were scheduled. Scheduling twice is a no-op.
    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);
    bool isScheduled(const Node* node) const;
    void tick(float dt);
    // The least updateQuietFor() of the running scheduled nodes; infinity when there is none.
    double quietFor() const;
    // Forgets everything (used when the director resets).
    void clear();

private:
    struct Entry {
        Node* node;  // not owned: a node unschedules itself on cleanup and destruction
        bool alive;
    };
    std::vector<Entry> entries_;
    bool ticking_ = false;
};

class ActionManager {
public:
    // Takes a reference to both action and target until the action finishes or is stopped.
    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(const Node* target);
    std::size_t numberOfRunningActions(const Node* target) const;
    // Moves target's running actions from `from` to this manager, as far as they got, in order.
    void takeActionsOf(const Node* target, ActionManager& from);
    void tick(float dt);
    // The least quietFor() of the actions of running nodes; infinity when there is none.
    double quietFor() const;
    void clear();

private:
    struct Slot {
        RefPtr<Action> action;
        RefPtr<Node> target;
        bool alive;
    };
    void compact();
    std::vector<Slot> slots_;
    bool ticking_ = false;
};

}  // namespace engine
