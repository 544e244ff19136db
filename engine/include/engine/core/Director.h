// The frame loop's owner: the running scene and its replacement by cross-fade, the per-frame order
// of work, and the engine context (scheduler, actions, events, services, hand-over of work from
// other threads) that the scenes it shows hand down to their nodes. The game has one, getInstance().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DrawList.h"
#include "engine/core/EngineContext.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/Scheduler.h"

namespace engine {

class Renderer;
class Scene;
class View;

class Director {
public:
    // The process-wide world: the game's, and the context of every node outside another world.
    static Director* getInstance();
    // A world of its own beside the process-wide one (tools, tests): its own context, scenes and
    // frames. It must outlive the scenes it shows; going away it ends them and its context as
    // reset() does, but leaves the process's release pool to the next frame.
    Director();
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // --- scenes ---
    // Starts the first scene without a transition.
    void runWithScene(Scene* scene);
    // Replaces the running scene. With fadeSeconds > 0 both are shown cross-fading for that long,
    // no touch reaches either, and the old scene is released (its destructor runs) at the end.
    // A replacement asked for during a fade first ends the fade at once.
    void replaceScene(Scene* scene, float fadeSeconds = 0.f);
    // The scene on show; during a fade, the transition itself. Null before the first scene.
    Scene* getRunningScene() const { return running_.get(); }
    bool isInTransition() const;

    // --- the frame loop ---
    // One frame of dt seconds: handed-over work, per-frame updates, timed actions, finished
    // transitions, drawing (when a renderer is set), then the release pool. Does nothing while the
    // animation is stopped. A frame whose drawing would be the same as the last frame drawn on
    // the same renderer and view (nothing moved, showed, hid, changed picture, text or tint)
    // records it, compares, and leaves the target alone: no before/after-draw call, no present.
    void mainLoop(float dt);
    void startAnimation() { animating_ = true; }
    void stopAnimation() { animating_ = false; }
    bool isAnimating() const { return animating_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    uint64_t getTotalFrames() const { return frames_; }

    // Queues fn to run at the start of the next frame, on the frame loop's thread. Any thread.
    // The wake-up hook, when set, is called after queueing (from that thread).
    void runOnMainThread(std::function<void()> fn);
    // Called by runOnMainThread from any thread, so a loop asleep in quietFor() wakes up (the
    // window pushes an event). Set before other threads start.
    void setWakeUp(std::function<void()> fn) { wakeUp_ = std::move(fn); }
    // Seconds of frame time the next frame can wait without the player seeing a difference: 0
    // while anything moves (an update, an action, a cross-fade, queued work, a redraw asked for),
    // a delay's rest, infinity on a still screen. The window's loop sleeps that long or until an
    // event; the frame then run with the whole time changes what every frame would have.
    double quietFor() const;

    // --- drawing ---
    // The rendering view (design canvas and window numbers); owned by the director once set.
    View* getOpenGLView() const { return view_.get(); }
    void setOpenGLView(std::unique_ptr<View> view);
    // The renderer frames are drawn with; not owned; null draws nothing.
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* getRenderer() const { return renderer_; }
    // Draws the running scene with the renderer now, whatever the last frame drew.
    void drawScene();
    // The design canvas size (640 x 1136 until a view says otherwise).
    Size getDesignSize() const;
    // Called right before a frame draws, e.g. to clear the target. Not owned.
    void setBeforeDraw(std::function<void()> fn) { beforeDraw_ = std::move(fn); }
    // Called after each frame that drew, e.g. to present or to grab pixels. Not owned.
    void setAfterDraw(std::function<void()> fn) { afterDraw_ = std::move(fn); }
    // Drawn over the running scene in every frame, and compared with it (the desktop's banner
    // placeholder). Not owned.
    void setOverlay(std::function<void(Renderer&)> fn) { overlay_ = std::move(fn); }
    // The next frame draws even if nothing changed: the target lost its picture (a window exposed
    // or its device reset) or someone drew over it.
    void requestRedraw() { redraw_ = true; }
    // Frames that drew since the last reset(); the others found nothing changed.
    uint64_t getDrawnFrames() const { return drawnFrames_; }

    // --- the engine context and its services; each service replaceable, real by default ---
    // Replaced as a whole by reset(); hold it no longer than a frame.
    EngineContext& getContext() { return *context_; }
    Scheduler& getScheduler() { return context_->getScheduler(); }
    ActionManager& getActionManager() { return context_->getActionManager(); }
    EventDispatcher& getEventDispatcher() { return context_->getEventDispatcher(); }
    // The settings store, opened on first use in the writable folder ("settings.db").
    UserDefault& getUserDefault() { return context_->getUserDefault(); }
    void setUserDefault(std::unique_ptr<UserDefault> store);
    Audio& getAudio() { return context_->getAudio(); }
    void setAudio(std::unique_ptr<Audio> audio);
    Clock& getClock() { return context_->getClock(); }
    void setClock(std::unique_ptr<Clock> clock);
    Random& getRandom() { return context_->getRandom(); }
    void setRandom(std::unique_ptr<Random> random);

    // Runs the work already handed over, ends the scenes, then replaces the engine context with a
    // fresh one: every queued job, action, update and listener goes, the pool is drained and the
    // services close (the settings store without a flush). For tests and shutdown.
    void reset();

    // --- input from the host, in design points ---
    void touchBegan(int id, Vec2 p);
    void touchMoved(int id, Vec2 p);
    void touchEnded(int id, Vec2 p);
    void touchCancelled(int id, Vec2 p);
    // A key press: goes to the running scene's key listeners (none during a cross-fade, as with
    // touches). True when a listener handled it.
    bool keyPressed(Key key);

private:
    void drawFrame();
    void finishTransitionIfDone(float dt);
    void endTransition();
    void showScene(Scene* scene);
    void endScenesAndContext();
    void letGo(Scene* scene);

    RefPtr<Scene> running_;
    class Transition;
    Transition* transition_ = nullptr;  // == running_ while a fade runs
    bool animating_ = true;
    bool displayStats_ = false;
    double interval_ = 1.0 / 60.0;
    uint64_t frames_ = 0;
    uint64_t drawnFrames_ = 0;

    // What the last drawn frame put on its target, and where: a frame that would draw the same
    // on the same target through the same view is left out.
    struct Shown {
        DrawList calls;
        const Renderer* target = nullptr;
        Rect viewport;
        float scaleX = 0.f, scaleY = 0.f;
        Size design;
    };
    Shown shown_;
    DrawList frameCalls_;  // this frame's recording; kept to reuse its storage
    bool redraw_ = true;

    std::unique_ptr<EngineContext> context_;
    std::unique_ptr<View> view_;
    Renderer* renderer_ = nullptr;
    std::function<void()> beforeDraw_;
    std::function<void()> afterDraw_;
    std::function<void(Renderer&)> overlay_;
    std::function<void()> wakeUp_;
};

}  // namespace engine
