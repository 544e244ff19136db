// The main screen: the hub where hearts are spent for experience, the pages of the current scene
// open one by one, and a completed scene hands over to the story reader. It also hosts the
// double-speed bonus, sharing, the review prompt and, after the last scene, the ending layer.
#pragma once

#include <cstdint>

#include "BonusClock.h"
#include "StoryData.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"

namespace engine {
class Text;
}

class GameScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static GameScene* create();
    bool init() override;
    // The bonus ticks; scheduled only outside the ending.
    void update(float dt) override;
    double updateQuietFor() const override;
    // A finished share (the "sended" event): a bonus cool-down ends at once.
    void sended(engine::Ref* sender);

    // Experience that completes `scene`, and the main screen's chapter number for it.
    static int32_t expNeedFor(int32_t scene);
    static int32_t chapterFor(int32_t scene);
    // Experience per page: floor(expNeed / pageCount); the largest int32 when the scene has no page.
    static int32_t blankFor(int32_t expNeed, int32_t pageCount);

    GameScene() = default;

protected:
    ~GameScene() override;

private:
    void scanPages();
    void wireButtons();
    void showTutorialArrows();
    void onStoryButton();
    void openTextPage(const StoryRecord& record, bool complete);
    void dismissPage(bool bonusWasOn, bool complete);
    void sceneAdvance();
    void showProgress();
    void wireBonus();
    void onBonusButton();
    void applyBonus(const BonusStep& step);
    void showReviewPrompt();

    // Widgets of "GameScene.csb"; not owned: the layer's tree keeps them alive.
    engine::Node* panelBg = nullptr;
    engine::Node* panelUi = nullptr;
    engine::Node* barMax = nullptr;
    engine::Text* txtExp = nullptr;
    engine::Text* txtSuji = nullptr;
    engine::Node* panelNormal = nullptr;  // the bonus button's three looks
    engine::Node* panelTyu = nullptr;
    engine::Node* panelLast = nullptr;
    engine::Text* txtTimeTyu = nullptr;
    engine::Text* txtTimeLast = nullptr;

    StoryData story;
    int32_t storyScene = 0;
    int32_t pageCount = 0;
    int32_t pageIndex = -1;
    int32_t expNeed = 0;
    int32_t blank = 0;
    int32_t pagesOpened = 0;
    int32_t scenePagesShown = 0;
    BonusState bonus;  // on: the story button gains double; paused while a page opened in it shows
    // Calls sended while this screen lives; no listener outlives it.
    engine::CustomEventSubscription shareFinished;
};
