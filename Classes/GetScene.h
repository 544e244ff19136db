// The heart collection screen: hearts appear on a panel, a tap (or a finger dragged across them)
// sends them flying to the counter, and the time away is credited on entry and on every return
// to the foreground.
#pragma once

#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"

namespace engine {
class Text;
class Touch;
}  // namespace engine

class GetScene : public engine::Layer {
public:
    static constexpr const char* kSceneName = "GetScene";
    // Flight end point, near the heart counter, in the heart panel's points.
    static constexpr float kFlightEndX = 312.f;
    static constexpr float kFlightEndY = 1054.f;

    // A new scene named "GetScene" holding one GetScene layer.
    static engine::Scene* createScene();
    static GetScene* create();
    bool init() override;
    void update(float dt) override;

    // Queues the hearts under the touch (whole design points).
    void checkEnemyTouch(engine::Touch* touch);
    // Credits the hearts due for the time away. Also the "WillEnterForeground" handler.
    void restore(engine::EventCustom* event);

    GetScene() = default;

protected:
    ~GetScene() override;

private:
    // The return button's work: save, drop the hearts and go back to the main screen.
    void goBack();
    // True when a heart on screen lies under (or close to) the design point.
    bool heartAt(engine::Vec2 p) const;
    void startFlight(int slot);
    void showMoney();

    // Widgets of "GetScene.csb"; not owned: the layer's tree keeps them alive.
    engine::Node* panelBg_ = nullptr;
    engine::Node* panelUser_ = nullptr;
    engine::Node* panelUi_ = nullptr;
    engine::Text* txtSuji_ = nullptr;
    // The "WillEnterForeground" handler; the return button ends it, and so does the destructor
    // should the screen ever go another way, so it never outlives the screen.
    engine::CustomEventSubscription foreground_;
    // The heart panel's touch listener; the dispatcher holds it too while it is registered.
    engine::RefPtr<engine::TouchListener> heartListener_;
    bool awayTouchOverHeart_ = false;  // the stand-in for a missing return button: this touch met a heart
};
