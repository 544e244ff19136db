#include "GetScene.h"

#include <cmath>
#include <cstdio>

#include "GameEvents.h"
#include "GameScene.h"
#include "NativeSupport.h"
#include "Ossan.h"
#include "OssanController.h"
#include "ScreenButtons.h"
#include "ScreenScene.h"
#include "SettingsKeys.h"
#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"

using namespace engine;

Scene* GetScene::createScene() { return makeScreenScene<GetScene>(kSceneName); }

GetScene* GetScene::create() { return createWithInit<GetScene>(); }

GetScene::~GetScene() = default;

bool GetScene::init() {
    if (!Layer::init()) return false;
    Director* director = Director::getInstance();
    OssanController* store = OssanController::getInstance();
    store->loadUserDefault();

    if (Node* root = SceneReader::createNodeWithFile("GetScene.csb")) {
        addChild(root);
        panelBg_ = root->getChildByName("Panel_bg");
        panelUser_ = root->getChildByName("Panel_user");
        panelUi_ = root->getChildByName("Panel_ui");
    }
    if (auto* ui = dynamic_cast<Widget*>(panelUi_)) ui->setSwallowTouches(false);
    if (auto* user = dynamic_cast<Widget*>(panelUser_)) user->setSwallowTouches(false);

    auto* btnReturn = findChild<Button>(panelUi_, "btn_return");
    if (btnReturn) btnReturn->setPressedActionEnabled(true);
    txtSuji_ = findChild<Text>(panelUi_, "txt_suji");

    RefPtr<TouchListener> listener(TouchListener::create());
    listener->onTouchBegan = [this](Touch* touch) {
        Scene* running = Director::getInstance()->getRunningScene();
        if (running && running->getName() == kSceneName) checkEnemyTouch(touch);
        return true;  // claimed, so the moves of the same finger arrive
    };
    listener->onTouchMoved = [this](Touch* touch) {
        Scene* running = Director::getInstance()->getRunningScene();
        if (running && running->getName() == kSceneName) checkEnemyTouch(touch);
    };
    listener->setEnabled(true);
    listener->setSwallowTouches(false);
    if (panelUser_) director->getEventDispatcher().addTouchListener(listener.get(), panelUser_);

    if (btnReturn) {
        btnReturn->addTouchEventListener([this, listener](Ref*, TouchEventType type) {
            if (type != TouchEventType::ENDED) return;
            playTapSound();
            Director::getInstance()->getEventDispatcher().removeTouchListener(listener.get());
            foreground_.reset();
            OssanController::getInstance()->saveUserDefault();
            OssanController::getInstance()->clearAllOssan();
            leaveTo(&GameScene::createScene, SaveProgress::No);
        });
    }

    restore(nullptr);
    showMoney();
    foreground_ = CustomEventSubscription(events::kWillEnterForeground, [this](EventCustom* e) { restore(e); });
    scheduleUpdate();

    if (!settings().get(keys::kTutorialStep2)) {
        settings().set(keys::kTutorialStep2, true);
        settings().flush();
        if (Node* arrow = panelUi_ ? panelUi_->getChildByName("yajirusi_1") : nullptr) arrow->setOpacity(255);
    } else if (settings().get(keys::kStoryScene) > 2) {
        NativeSupport::getInstance()->viewInter();
    }
    NativeSupport::sendAnalyticsScreen("GetScene");
    return true;
}

void GetScene::checkEnemyTouch(Touch* touch) {
    Vec2 p = touch->getLocation();
    // Whole points, truncated toward zero; far-off values are clamped so the conversion stays defined.
    auto whole = [](float v) { return static_cast<int>(std::trunc(std::fmax(-1e9f, std::fmin(1e9f, v)))); };
    OssanController::getInstance()->checkTouch(whole(p.x), whole(p.y));
}

void GetScene::restore(EventCustom*) { OssanController::getInstance()->createTimeOssan(panelUser_); }

void GetScene::showMoney() {
    if (!txtSuji_) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", OssanController::getInstance()->shownMoney());
    txtSuji_->setString(buf);
}

void GetScene::update(float) {
    OssanController* store = OssanController::getInstance();
    if (store->IsSetTiming()) {
        if (Ossan* heart = store->createAndGetOssan(1)) {
            if (panelUser_) {
                panelUser_->addChild(heart);
                panelUser_->reorderChild(heart, heart->place);
            }
        }
    }
    int slot = store->getAtackShift();
    if (slot >= 0) {
        store->setOssanStatus(slot, Ossan::kFlying);
        startFlight(slot);
    }
    store->clearOssan();
}

void GetScene::startFlight(int slot) {
    Ossan* heart = OssanController::getInstance()->getOssan(slot);
    if (!heart) return;
    Random& random = Director::getInstance()->getRandom();
    Vec2 p = heart->getPosition();
    float dx = static_cast<float>((random.next() % 10u) * 30u);
    float dy = static_cast<float>((random.next() % 10u) * 30u);
    float sign = (random.next() % 2u == 1u) ? 1.f : -1.f;
    auto* path = BezierTo::create(1.0f, p, {p.x + sign * dx, p.y - (dy + 250.f)}, {kFlightEndX, kFlightEndY});
    auto* shrink = Sequence::create(DelayTime::create(0.5f), ScaleTo::create(0.5f, 0.5f));
    auto* landed = CallFunc::create([this, slot] {
        OssanController* store = OssanController::getInstance();
        store->money += 1.0;
        showMoney();
        store->setOssanStatus(slot, Ossan::kCollected);
    });
    heart->runAction(Sequence::create(Spawn::create(path, shrink), FadeOut::create(0.1f), landed));
}
