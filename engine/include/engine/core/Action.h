// Timed actions: steps that advance a node over frame time and hand back the unused rest of a frame.
// An action of duration d completes on the frame where its elapsed time reaches d.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    // Called when the action begins on `target` (for a sequence step: when that step begins).
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Advances by dt seconds. Returns true when finished; dt then holds the part of the frame the
    // action did not use (0 while it runs), so the next step of a sequence starts exactly there.
    virtual bool step(float& dt) = 0;
    // The action manager calls this when the action is stopped before it finished, possibly from
    // inside its own step (a call-back or remove-self of a sequence): the run ends there.
    virtual void stop() {}
    // Seconds of frame time the action can go unstepped without the player seeing a difference
    // (a delay's rest); 0 when it changes something every frame. The window's loop sleeps that
    // long; stepping it later with the whole time is then the same as stepping it every frame.
    virtual double quietFor() const { return 0.0; }
    // The node the action runs on; it is kept alive by the action manager while the action runs.
    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Action() = default;
    Node* target_ = nullptr;
    int tag_ = -1;
};

// An action spread over a duration; update(t) sees t from 0 to 1 and is called with 1 exactly once
// at the end.
class IntervalAction : public Action {
public:
    float getDuration() const { return duration_; }
    void startWithTarget(Node* target) override;
    bool step(float& dt) override;
    // Progress in [0, 1]. Easing wrappers call it with eased values.
    virtual void update(float t) = 0;

protected:
    explicit IntervalAction(float duration) : duration_(duration < 0.f ? 0.f : duration) {}
    float duration_;
    double elapsed_ = 0.0;  // double so many 1/60 s frames still add up to a round duration
};

class DelayTime : public IntervalAction {
public:
    static DelayTime* create(float seconds);
    void update(float) override {}
    double quietFor() const override;
private:
    using IntervalAction::IntervalAction;
};

// Fades from the opacity the node has when the step begins to a target opacity.
class FadeTo : public IntervalAction {
public:
    static FadeTo* create(float seconds, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
protected:
    FadeTo(float seconds, uint8_t to) : IntervalAction(seconds), to_(to) {}
    uint8_t from_ = 0;
    uint8_t to_;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float seconds);
private:
    using FadeTo::FadeTo;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float seconds);
private:
    using FadeTo::FadeTo;
};

class MoveBy : public IntervalAction {
public:
    static MoveBy* create(float seconds, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    MoveBy(float seconds, Vec2 delta) : IntervalAction(seconds), delta_(delta) {}
    Vec2 start_;
    Vec2 delta_;
};

class ScaleTo : public IntervalAction {
public:
    static ScaleTo* create(float seconds, float scale);
    static ScaleTo* create(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    ScaleTo(float seconds, float sx, float sy) : IntervalAction(seconds), toX_(sx), toY_(sy) {}
    float fromX_ = 1.f, fromY_ = 1.f;
    float toX_, toY_;
};

// Cubic Bezier move from the node's position when the step begins, through two control points,
// to an end point (all in the parent's space).
class BezierTo : public IntervalAction {
public:
    static BezierTo* create(float seconds, Vec2 control1, Vec2 control2, Vec2 end);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    BezierTo(float seconds, Vec2 c1, Vec2 c2, Vec2 end) : IntervalAction(seconds), c1_(c1), c2_(c2), end_(end) {}
    Vec2 start_;
    Vec2 c1_, c2_, end_;
};

// Runs an interval action with its progress passed through the bounce in-out easing.
class EaseBounceInOut : public IntervalAction {
public:
    static EaseBounceInOut* create(IntervalAction* inner);
    void startWithTarget(Node* target) override;
    void update(float t) override;
private:
    explicit EaseBounceInOut(IntervalAction* inner);
    RefPtr<IntervalAction> inner_;
};

// Runs its steps one after another, carrying the rest of a frame into the next step.
class Sequence : public Action {
public:
    static Sequence* create(std::vector<Action*> steps);
    template <class... A>
    static Sequence* create(A*... steps) { return create(std::vector<Action*>{steps...}); }
    void startWithTarget(Node* target) override;
    bool step(float& dt) override;
    void stop() override;
    double quietFor() const override;
private:
    Sequence() = default;
    std::vector<RefPtr<Action>> steps_;
    std::size_t current_ = 0;
    unsigned run_ = 0;  // bumped by each start and stop, so a step can tell its run has ended
};

// Runs its members side by side; finishes when the longest has finished.
class Spawn : public Action {
public:
    static Spawn* create(std::vector<Action*> members);
    template <class... A>
    static Spawn* create(A*... members) { return create(std::vector<Action*>{members...}); }
    void startWithTarget(Node* target) override;
    bool step(float& dt) override;
    void stop() override;
    double quietFor() const override;
private:
    Spawn() = default;
    std::vector<RefPtr<Action>> members_;
    std::vector<bool> done_;
    unsigned run_ = 0;  // as in Sequence
};

// Calls a function once per run, taking no time.
class CallFunc : public Action {
public:
    static CallFunc* create(std::function<void()> fn);
    void startWithTarget(Node* target) override;
    bool step(float& dt) override;
private:
    CallFunc() = default;
    std::function<void()> fn_;
    bool called_ = false;
};

// Removes the target from its parent (with cleanup by default), taking no time.
class RemoveSelf : public Action {
public:
    static RemoveSelf* create(bool cleanup = true);
    void startWithTarget(Node* target) override;
    bool step(float& dt) override;
private:
    RemoveSelf() = default;
    bool cleanup_ = true;
    bool done_ = false;
};

}  // namespace engine
