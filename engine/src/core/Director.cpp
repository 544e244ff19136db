#include "engine/core/Director.h"

#include <algorithm>
#include <utility>

#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/Log.h"

namespace engine {

// The cross-fade stand-in: runs while one scene replaces another, drawing the old scene fading out
// under the new one fading in.
class Director::Transition : public Scene {
public:
    static Transition* create(Scene* from, Scene* to, float seconds) {
        auto* t = new Transition();
        t->init();
        t->from_ = from;
        t->to_ = to;
        t->duration_ = seconds;
        t->autorelease();
        return t;
    }
    bool isTransition() const override { return true; }
    // Returns true once the fade has run its full time.
    bool advance(float dt) {
        elapsed_ += dt;
        return elapsed_ + 1e-5 >= duration_;
    }
    void draw(Renderer& r, const Affine& world, uint8_t) override {
        float p = duration_ > 0.f ? static_cast<float>(std::min(1.0, elapsed_ / duration_)) : 1.f;
        // The fade reaches every node of each scene, not only those under cascading parents.
        if (from_) from_->visit(r, world, 255, false, static_cast<uint8_t>(255.f * (1.f - p) + 0.5f));
        if (to_) to_->visit(r, world, 255, false, static_cast<uint8_t>(255.f * p + 0.5f));
    }
    RefPtr<Scene> from_;
    RefPtr<Scene> to_;

private:
    Transition() = default;
    float duration_ = 0.f;
    double elapsed_ = 0.0;
};

Director* Director::getInstance() {
    static Director* instance = new Director();  // lives for the process, like the engine it stands for
    return instance;
}

Director::Director() : context_(std::make_unique<EngineContext>()) {}

Director::~Director() {
    // The release pool is the process's: another world's objects may still wait in it.
    endScenesAndContext();
}

Size Director::getDesignSize() const {
    if (view_) return view_->getDesignResolutionSize();
    return {640.f, 1136.f};
}

void Director::setOpenGLView(std::unique_ptr<View> view) { view_ = std::move(view); }

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene, 0.f);
        return;
    }
    running_ = scene;
    showScene(scene);
}

// A scene on show hands this world down to its nodes; one let go of returns them to the
// process-wide one, so nothing of it points here once it is gone from the stage.
void Director::showScene(Scene* scene) {
    scene->setContext(context_.get());
    scene->onEnter();
}

void Director::letGo(Scene* scene) {
    scene->onExit();
    scene->cleanup();
    scene->setContext(nullptr);
}

bool Director::isInTransition() const { return transition_ != nullptr; }

void Director::replaceScene(Scene* scene, float fadeSeconds) {
    if (!scene) return;
    // Ending a fade releases its outgoing scene, which may be the very one asked for again.
    RefPtr<Scene> keep(scene);
    if (!running_) {
        runWithScene(scene);
        return;
    }
    if (transition_) endTransition();
    RefPtr<Scene> old = running_;
    if (old.get() == scene) return;
    if (fadeSeconds <= 0.f) {
        running_ = scene;
        letGo(old.get());
        showScene(scene);
        return;
    }
    getEventDispatcher().dropActiveTouches();
    transition_ = Transition::create(old.get(), scene, fadeSeconds);
    running_ = transition_;
    // The transition stands in as the running scene; both scenes keep running underneath it.
    showScene(scene);
}

void Director::endTransition() {
    RefPtr<Transition> t(transition_);
    transition_ = nullptr;
    running_ = t->to_;
    RefPtr<Scene> old = t->from_;
    t->from_.reset();
    t->to_.reset();
    letGo(old.get());
    // `old` is released here; with no other holder its destructor runs now.
}

void Director::finishTransitionIfDone(float dt) {
    if (transition_ && transition_->advance(dt)) endTransition();
}

void Director::runOnMainThread(std::function<void()> fn) {
    if (!fn) return;
    context_->runOnMainThread(std::move(fn));
    if (wakeUp_) wakeUp_();
}

double Director::quietFor() const {
    if (redraw_ || transition_ || context_->hasQueuedWork()) return 0.0;
    return std::min(context_->getScheduler().quietFor(), context_->getActionManager().quietFor());
}

void Director::mainLoop(float dt) {
    if (!animating_) return;
    ++frames_;
    // Held for the frame: reset() replaces the context only from outside the loop.
    EngineContext& world = *context_;
    world.runQueuedWork();
    world.getScheduler().tick(dt);
    world.getActionManager().tick(dt);
    finishTransitionIfDone(dt);
    drawFrame();
    AutoreleasePool::drain();
}

void Director::drawScene() {
    if (!renderer_ || !running_) return;
    running_->visit(*renderer_, Affine{}, 255, false);
}

void Director::drawFrame() {
    if (!renderer_) return;
    // Recording walks the tree exactly as drawing does (labels render their text here), so what
    // is compared is what would be drawn.
    frameCalls_.clear();
    if (running_) running_->visit(frameCalls_, Affine{}, 255, false);
    if (overlay_) overlay_(frameCalls_);
    const Rect viewport = view_ ? view_->getViewportInPixels() : Rect();
    const float sx = view_ ? view_->getScaleX() : 0.f, sy = view_ ? view_->getScaleY() : 0.f;
    const Size design = getDesignSize();
    const bool same = !redraw_ && shown_.target == renderer_ && shown_.viewport.origin == viewport.origin &&
                      shown_.viewport.size == viewport.size && shown_.scaleX == sx && shown_.scaleY == sy &&
                      shown_.design == design && frameCalls_.sameAs(shown_.calls);
    if (same) return;
    if (beforeDraw_) beforeDraw_();
    frameCalls_.replay(*renderer_);
    if (afterDraw_) afterDraw_();
    ++drawnFrames_;
    redraw_ = false;
    std::swap(shown_.calls, frameCalls_);
    shown_.target = renderer_;
    shown_.viewport = viewport;
    shown_.scaleX = sx;
    shown_.scaleY = sy;
    shown_.design = design;
}

void Director::touchBegan(int id, Vec2 p) {
    if (transition_ || !running_) return;
    getEventDispatcher().touchBegan(id, p, running_.get());
}
void Director::touchMoved(int id, Vec2 p) {
    if (!transition_) getEventDispatcher().touchMoved(id, p, running_.get());
}
void Director::touchEnded(int id, Vec2 p) {
    if (!transition_) getEventDispatcher().touchEnded(id, p, running_.get());
}
void Director::touchCancelled(int id, Vec2 p) {
    if (!transition_) getEventDispatcher().touchCancelled(id, p, running_.get());
}
bool Director::keyPressed(Key key) {
    if (transition_ || !running_) return false;
    return getEventDispatcher().keyPressed(key, running_.get());
}

void Director::setUserDefault(std::unique_ptr<UserDefault> store) { context_->setUserDefault(std::move(store)); }
void Director::setAudio(std::unique_ptr<Audio> audio) { context_->setAudio(std::move(audio)); }
void Director::setClock(std::unique_ptr<Clock> clock) { context_->setClock(std::move(clock)); }
void Director::setRandom(std::unique_ptr<Random> random) { context_->setRandom(std::move(random)); }

void Director::endScenesAndContext() {
    context_->runQueuedWork();  // work already handed over may hold references; let it run, then forget
    if (transition_) endTransition();
    if (running_) {
        RefPtr<Scene> old = running_;
        running_.reset();
        letGo(old.get());
    }
    // The fresh context is in place before the old one goes, so nodes its parts let go of find
    // a whole world to unregister from.
    std::unique_ptr<EngineContext> old = std::exchange(context_, std::make_unique<EngineContext>());
    old.reset();
}

void Director::reset() {
    endScenesAndContext();
    AutoreleasePool::drain();
    animating_ = true;
    frames_ = 0;
    drawnFrames_ = 0;
    shown_ = Shown{};
    frameCalls_.clear();
    redraw_ = true;
}

}  // namespace engine
