#include "engine/ui/Widget.h"

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/Scene.h"

namespace engine {

Widget* Widget::create() { return createWithInit<Widget>(); }

Widget::Widget() { setAnchorPoint({0.5f, 0.5f}); }

Widget::~Widget() {
    // The node's destructor removes the listener as well; doing it here first keeps the listener's
    // callbacks, which point at this widget, from ever running on a half-destroyed object.
    EventDispatcher& events = getContext().getEventDispatcher();
    if (listener_) events.removeTouchListener(listener_.get());
    if (keyListener_) events.removeKeyListener(keyListener_.get());
}

bool Widget::init() { return Node::init(); }

void Widget::setEnabled(bool on) {
    enabled_ = on;
    if (!on) setHighlighted(false);
}

void Widget::setTouchEnabled(bool on) {
    touchEnabled_ = on;
    EventDispatcher& events = getContext().getEventDispatcher();
    if (!on) {
        if (listener_) events.removeTouchListener(listener_.get());
        setHighlighted(false);
        holding_ = false;
        return;
    }
    if (!listener_) {
        listener_ = TouchListener::create();
        listener_->onTouchBegan = [this](Touch* t) { return touchBegan(t); };
        listener_->onTouchMoved = [this](Touch* t) { touchMoved(t); };
        listener_->onTouchEnded = [this](Touch* t) { touchEnded(t, false); };
        listener_->onTouchCancelled = [this](Touch* t) { touchEnded(t, true); };
        listener_->wouldClaim = [this](Vec2 p) { return acceptsTouch() && hitTest(p); };
    }
    listener_->setSwallowTouches(swallow_);
    // Removing first makes this idempotent, and re-registers a listener the director forgot on reset.
    events.removeTouchListener(listener_.get());
    events.addTouchListener(listener_.get(), this);
}

void Widget::setKeys(std::vector<Key> keys) {
    keys_ = std::move(keys);
    EventDispatcher& events = getContext().getEventDispatcher();
    if (keyListener_) events.removeKeyListener(keyListener_.get());
    if (keys_.empty()) return;
    if (!keyListener_) {
        keyListener_ = KeyListener::create();
        keyListener_->onKeyPressed = [this](Key k) { return keyPressed(k); };
    }
    events.addKeyListener(keyListener_.get(), this);
}

bool Widget::keyPressed(Key key) {
    if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) return false;
    if (!listener_ || !acceptsTouch()) return false;
    Size s = getContentSize();
    Vec2 centre = convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    // Keys reach only the running scene's listeners, so this widget's root is the scene on show.
    auto* scene = dynamic_cast<Scene*>(getRootNode());
    if (!getContext().getEventDispatcher().touchWouldReach(listener_.get(), centre, scene)) return false;
    RefPtr<Widget> keep(this);  // the callback may remove the widget from its parent
    beganAt_ = movedAt_ = endedAt_ = centre;
    report(TouchEventType::BEGAN);
    // What BEGAN did decides, as it would for a finger lifted at once.
    report(acceptsTouch() && hitTest(centre) ? TouchEventType::ENDED : TouchEventType::CANCELED);
    return true;
}

void Widget::setSwallowTouches(bool on) {
    swallow_ = on;
    if (listener_) listener_->setSwallowTouches(on);
}

void Widget::setVisible(bool v) {
    Node::setVisible(v);
    if (!v) setHighlighted(false);
}

void Widget::onExit() {
    Node::onExit();
    setHighlighted(false);
}

bool Widget::hitTest(Vec2 world) const {
    Size s = getContentSize();
    return Rect(0.f, 0.f, s.width, s.height).contains(convertToNodeSpace(world));
}

Color4B Widget::drawTint(uint8_t opacity) const {
    Color3B c = getColor();
    if (!bright_) c = {dim(c.r), dim(c.g), dim(c.b)};
    return {c.r, c.g, c.b, opacity};
}

bool Widget::acceptsTouch() const {
    if (!enabled_ || !touchEnabled_ || !isRunning() || !isVisibleInTree()) return false;
    // A widget inside a disabled widget (a switched-off panel) is out of play with it.
    for (const Node* p = getParent(); p; p = p->getParent())
        if (auto* w = dynamic_cast<const Widget*>(p); w && !w->isEnabled()) return false;
    return true;
}

void Widget::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    onPressStateChanged(on);
}

void Widget::report(TouchEventType type) {
    if (!callback_) return;
    auto callback = callback_;  // a copy: the callback may replace itself
    callback(this, type);
}

bool Widget::touchBegan(Touch* touch) {
    if (!acceptsTouch() || !hitTest(touch->getLocation())) return false;
    RefPtr<Widget> keep(this);  // the callback may remove the widget from its parent
    beganAt_ = movedAt_ = touch->getLocation();
    holding_ = true;
    setHighlighted(true);
    report(TouchEventType::BEGAN);
    return true;
}

void Widget::touchMoved(Touch* touch) {
    if (!holding_) return;
    RefPtr<Widget> keep(this);
    movedAt_ = touch->getLocation();
    setHighlighted(acceptsTouch() && hitTest(movedAt_));
    report(TouchEventType::MOVED);
}

void Widget::touchEnded(Touch* touch, bool cancelled) {
    if (!holding_) return;
    RefPtr<Widget> keep(this);
    holding_ = false;
    endedAt_ = touch->getLocation();
    setHighlighted(false);
    bool inside = !cancelled && acceptsTouch() && hitTest(endedAt_);
    report(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

}  // namespace engine
