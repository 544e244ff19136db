// The scene-graph node: transform, opacity, visibility, z-ordered children, actions and updates.
// Nodes are reference counted; a parent holds one reference to each child.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Action;
class EngineContext;
class Renderer;

class Node : public Ref {
public:
    static Node* create();
    virtual bool init() { return true; }

    // --- transform (design points, relative to the parent's content box) ---
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 getPosition() const { return position_; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    // Anchor in fractions of the content size; (0.5, 0.5) is the centre. Position places the anchor.
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s) { contentSize_ = s; }
    Size getContentSize() const { return contentSize_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Content box -> parent space.
    Affine nodeToParentTransform() const;
    // Content box -> world (design canvas) space, through every ancestor.
    Affine nodeToWorldTransform() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // The content box in the parent's space (axis aligned; no rotation exists).
    Rect getBoundingBox() const;

    // --- look ---
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    // When on, children are drawn with this node's effective opacity multiplied in.
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // True when this node and every ancestor are visible.
    bool isVisibleInTree() const;

    // --- identity ---
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }

    // --- children: drawn and hit-tested by local z-order, ties in insertion order ---
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    // Cleanup stops the child's actions and updates (and its subtree's) before it is released.
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren();
    void removeAllChildrenWithCleanup(bool cleanup);
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void reorderChild(Node* child, int localZOrder);
    // Direct children only; the first in draw order when names repeat. Null when absent.
    Node* getChildByName(const std::string& name) const;
    // In draw order (sorted on access).
    const std::vector<Node*>& getChildren() const;
    std::size_t getChildrenCount() const { return children_.size(); }
    // The parent keeps this node alive; null when detached.
    Node* getParent() const { return parent_; }
    // The root of the tree this node is in (itself when detached).
    Node* getRootNode();

    // --- the engine world (scheduler, actions, events, services) ---
    // The context of the tree this node is in: the root's, handed down when the node entered the
    // tree. A node detached, or in a tree no world was given to, uses the process-wide one
    // (Director::getInstance()'s). Valid while the node lives.
    EngineContext& getContext() const;
    // Gives this root and its subtree a world (the Director does so for the scenes it shows), moving
    // what they registered (actions, updates, listeners) along; null returns them to the
    // process-wide one. The world must outlive its time as the tree's. Ignored on a child: a child
    // follows its parent.
    void setContext(EngineContext* context);

    // --- life in the running scene ---
    // Entered the running scene: actions and updates advance only while running.
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Stops this node's actions and updates and those of its whole subtree.
    virtual void cleanup();

    // --- actions and per-frame updates ---
    // Takes a reference to the action; returns it for chaining.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    std::size_t getNumberOfRunningActions() const;
    // Calls update(dt) every frame while the node is running, in the order nodes were scheduled.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}
    // Seconds of frame time update() can wait without the player seeing a difference (then
    // called once with the whole time); 0, the default, when every frame may change something.
    virtual double updateQuietFor() const { return 0.0; }

    // --- drawing ---
    // Draws this node (its own content only) with the given world transform and opacity.
    virtual void draw(Renderer& renderer, const Affine& world, uint8_t opacity);
    // Draws the subtree in z-order: children below zero, this node, then the rest. `fade` (0..255)
    // multiplies every node of the subtree whatever its cascading, as a cross-fade needs.
    void visit(Renderer& renderer, const Affine& parentWorld, uint8_t parentOpacity, bool parentCascades,
               uint8_t fade = 255);

    // Public so create() helpers can build nodes; the destructor stays protected so a node lives
    // only by reference counting.
    Node();

protected:
    ~Node() override;

private:
    void sortChildren() const;
    void detachChild(Node* child, std::size_t index, bool cleanup);
    void moveToContext(EngineContext* context);

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.f;
    float scaleY_ = 1.f;
    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;
    bool visible_ = true;
    bool running_ = false;
    std::string name_;
    int tag_ = -1;
    int localZOrder_ = 0;
    uint64_t arrival_ = 0;  // insertion order among siblings, for stable z ties
    mutable bool childrenDirty_ = false;
    mutable std::vector<Node*> children_;  // each holds one reference
    Node* parent_ = nullptr;               // not owned: the parent keeps this node alive
    EngineContext* context_ = nullptr;     // not owned: the tree's world; null for the process-wide one
};

}  // namespace engine
