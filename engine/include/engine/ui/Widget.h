// The base of the touchable widgets (button, text, image, panel): enabled and bright flags, a
// single-touch listener on the widget that reports began, moved, ended and cancelled to a callback,
// and keys that press the widget as a tap would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Node.h"

namespace engine {

enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };

class Widget : public Node {
public:
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

    static Widget* create();
    bool init() override;

    // A disabled widget takes no touches (a touch already held ends as CANCELED), nor do the widgets
    // inside it. Enabled by default.
    virtual void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    // Adds (true) or removes (false) the widget's touch listener with the director's dispatcher, at
    // scene-graph priority on this widget. Off by default; buttons switch it on.
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touchEnabled_; }
    // A claimed touch is hidden from the listeners below this widget. On by default.
    void setSwallowTouches(bool on);
    bool isSwallowTouches() const { return swallow_; }
    // Not bright: the dimmed look (drawn at half brightness: white shows as 128 grey). Bright by default.
    virtual void setBright(bool on) { bright_ = on; }
    bool isBright() const { return bright_; }
    // True between a began inside the widget and the end of that touch, while the finger is over it.
    bool isHighlighted() const { return highlighted_; }

    // Replaces the touch callback; the widget passes itself as the sender. Called on the main
    // thread during touch dispatch; it may remove or release the widget.
    void addTouchEventListener(TouchCallback callback) { callback_ = std::move(callback); }

    // Keys that press the widget as a tap on its centre would (BEGAN, then ENDED), but only while
    // such a tap would reach it: touch enabled, enabled, shown in the running scene, and no
    // swallowing widget that takes touches over its centre. Where several widgets want one key,
    // the topmost drawn takes it; a key no widget can take goes on to listeners below. None by
    // default; an empty list removes them.
    void setKeys(std::vector<Key> keys);
    const std::vector<Key>& getKeys() const { return keys_; }

    // Hiding the widget or taking it out of the running scene lets go of a held touch's press look.
    void setVisible(bool v) override;
    void onExit() override;

    // True when the world point lies inside the content box (closed low edges, open high ones).
    bool hitTest(Vec2 world) const;

    // Where the current or last touch began, moved to and ended, in world design points.
    Vec2 getTouchBeganPosition() const { return beganAt_; }
    Vec2 getTouchMovePosition() const { return movedAt_; }
    Vec2 getTouchEndPosition() const { return endedAt_; }

    Widget();

protected:
    ~Widget() override;
    // The look of a pressed widget changes here (buttons zoom and switch pictures).
    virtual void onPressStateChanged(bool /*pressed*/) {}
    // The tint drawn with: the node colour, at half brightness when not bright, with `opacity` as alpha.
    Color4B drawTint(uint8_t opacity) const;
    // Half brightness: 255 -> 128.
    static uint8_t dim(uint8_t v) { return static_cast<uint8_t>((v * 128 + 127) / 255); }

private:
    bool acceptsTouch() const;
    void setHighlighted(bool on);
    void report(TouchEventType type);
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch, bool cancelled);
    bool keyPressed(Key key);

    bool enabled_ = true;
    bool touchEnabled_ = false;
    bool swallow_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    bool holding_ = false;  // a touch claimed by this widget has not ended yet
    Vec2 beganAt_, movedAt_, endedAt_;
    TouchCallback callback_;
    RefPtr<TouchListener> listener_;  // registered with the dispatcher while touch is enabled
    std::vector<Key> keys_;
    RefPtr<KeyListener> keyListener_;  // registered while keys_ is not empty
};

// The direct child of `parent` named `name` when it is a T; null otherwise (or when parent is null).
template <class T>
T* findChild(Node* parent, const std::string& name) {
    if (!parent) return nullptr;
    return dynamic_cast<T*>(parent->getChildByName(name));
}

}  // namespace engine
