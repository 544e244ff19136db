// Custom named events (synchronous broadcast), single-touch listeners with claiming and swallowing,
// and key listeners on nodes.
// Main thread only; other threads hand work over with Director::runOnMainThread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/Touch.h"

namespace engine {

class Node;
class Scene;

struct EventCustom {
    std::string name;
    void* userData = nullptr;
};

using ListenerId = uint64_t;

// The keys the game answers, whatever a device calls them: the phone's back key (Esc and Backspace
// on the desktop) and the go-on key (Space and Enter on the desktop).
enum class Key { Back, Go };

// A single-touch listener. onTouchBegan returning true claims the touch: the listener then gets its
// moves and its end (or cancel). A swallowing claimant hides the touch from the listeners after it.
class TouchListener : public Ref {
public:
    static TouchListener* create();
    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }
    // Answers, without acting, whether onTouchBegan would claim a touch beginning at a point (design
    // points). Lets a key press tell whether a tap would reach a widget; a listener without it is
    // never asked and hides nothing from keys.
    std::function<bool(Vec2)> wouldClaim;
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

private:
    TouchListener() = default;
    friend class EventDispatcher;
    bool swallow_ = false;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;  // scene-graph listeners: not owned, the node removes its listeners when it dies
    int fixedPriority_ = 0;
};

// A key listener on a node. A key goes to the listeners of the running scene, topmost drawn first
// (listeners of one node in the order they were added); the first whose onKeyPressed returns true
// has handled it, and it goes no further. Nodes hidden (themselves or an ancestor) hear no keys.
class KeyListener : public Ref {
public:
    static KeyListener* create();
    std::function<bool(Key)> onKeyPressed;

private:
    KeyListener() = default;
    friend class EventDispatcher;
    bool registered_ = false;
    Node* node_ = nullptr;  // not owned: the node removes its listeners when it dies
};

class EventDispatcher {
public:
    // --- custom events ---
    ListenerId addCustomEventListener(const std::string& name, std::function<void(EventCustom*)> callback);
    void removeCustomEventListener(ListenerId id);
    void removeCustomEventListeners(const std::string& name);
    // Calls every listener of `name` registered before the call began; listeners added during the
    // dispatch wait for the next one, listeners removed during it are not called.
    void dispatchCustomEvent(const std::string& name, void* userData = nullptr);
    std::size_t customListenerCount(const std::string& name) const;

    // --- touch listeners (the dispatcher holds a reference to each) ---
    // Scene-graph priority: ordered by the node's place in drawing, topmost first. The listener only
    // hears touches while the node is in the running scene and visible with all its ancestors.
    void addTouchListener(TouchListener* listener, Node* node);
    // Fixed priority (not 0): below 0 before the scene graph, above 0 after it, lower first.
    void addTouchListenerWithFixedPriority(TouchListener* listener, int priority);
    void removeTouchListener(TouchListener* listener);
    void removeTouchListenersForNode(const Node* node);

    // --- input from the host, in design points; `running` is the scene touches go to (null: none) ---
    void touchBegan(int id, Vec2 location, Scene* running);
    void touchMoved(int id, Vec2 location, Scene* running);
    void touchEnded(int id, Vec2 location, Scene* running);
    void touchCancelled(int id, Vec2 location, Scene* running);
    // Forgets every claimed touch without telling anyone (a scene transition began).
    void dropActiveTouches();
    // Whether a touch beginning at `location` would reach `target` now: it can hear touches, would
    // claim this one, and no swallowing listener before it would claim it first (as their
    // wouldClaim answers). Acts on nothing.
    bool touchWouldReach(const TouchListener* target, Vec2 location, Scene* running) const;

    // --- key listeners (the dispatcher holds a reference to each) ---
    void addKeyListener(KeyListener* listener, Node* node);
    void removeKeyListener(KeyListener* listener);
    void removeKeyListenersForNode(const Node* node);
    // A key press for the scene `running` (null: none). True when a listener handled it.
    bool keyPressed(Key key, Scene* running);

    // Moves node's touch and key listeners from `from` to this dispatcher, in the order they were
    // added. A touch the node's listeners had claimed there is forgotten.
    void takeListenersOf(const Node* node, EventDispatcher& from);

    void clear();

private:
    struct Custom {
        ListenerId id;
        std::function<void(EventCustom*)> callback;
        bool alive;
    };
    struct Active {
        Touch touch;
        std::vector<RefPtr<TouchListener>> claimants;
    };
    std::vector<TouchListener*> orderedForBegan(Scene* running) const;
    static bool listenerCanHear(const TouchListener* l, const Scene* running);
    void finishTouch(int id, Vec2 location, bool cancelled, Scene* running);

    std::map<std::string, std::vector<Custom>> custom_;
    ListenerId nextId_ = 1;
    int dispatchDepth_ = 0;
    std::vector<RefPtr<TouchListener>> touchListeners_;
    std::map<int, Active> active_;
    std::vector<RefPtr<KeyListener>> keyListeners_;
};

// Removes its custom-event listener when it goes away, so no listener outlives its owner.
class CustomEventSubscription {
public:
    CustomEventSubscription() = default;
    CustomEventSubscription(const std::string& name, std::function<void(EventCustom*)> callback);
    ~CustomEventSubscription() { reset(); }
    CustomEventSubscription(CustomEventSubscription&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    CustomEventSubscription& operator=(CustomEventSubscription&& o) noexcept;
    CustomEventSubscription(const CustomEventSubscription&) = delete;
    CustomEventSubscription& operator=(const CustomEventSubscription&) = delete;
    void reset();
    bool active() const { return id_ != 0; }

private:
    ListenerId id_ = 0;
};

}  // namespace engine
