#include <gtest/gtest.h>

#include "GameHarness.h"
#include "GetScene.h"
#include "Ossan.h"
#include "SettingsKeys.h"
#include "engine/ui/Text.h"

namespace {

class GetSceneTest : public harness::GameTest {
protected:
    // Opens the collection screen with the last spawn `ago` seconds back.
    void open(int ago, double money = 0.0) {
        saveKey(keys::kOssanCreate, now() - ago);
        settings().set(keys::kMoney, money);
        settings().flush();
        show(GetScene::createScene());
    }
    std::string counter() {
        auto* t = dynamic_cast<engine::Text*>(find("Panel_ui/txt_suji"));
        return t ? t->getString() : "<missing>";
    }
    engine::Node* heartPanel() { return find("Panel_user"); }
    // Where a finger touches the middle of a heart's tap box.
    engine::Vec2 onHeart(int slot) {
        Ossan* h = store().getOssan(slot);
        return {h->getPosition().x, h->getPosition().y + 10.f};
    }
};

TEST_F(GetSceneTest, FirstVisitShowsTheArrowAndCreditsAFullScreen) {
    show(GetScene::createScene());  // no keys at all: a first run
    EXPECT_TRUE(settings().get(keys::kTutorialStep2));
    EXPECT_EQ(find("Panel_ui/yajirusi_1")->getOpacity(), 255);
    EXPECT_EQ(store().ossanCount, 30);
    EXPECT_EQ(heartPanel()->getChildrenCount(), 30u);
    EXPECT_EQ(counter(), "0");
}

TEST_F(GetSceneTest, SpawnsOnScheduleWhileOpen) {
    saveKey(keys::kTutorialStep2, true);
    open(0);
    EXPECT_EQ(store().ossanCount, 0);
    wait(5.9f);
    EXPECT_EQ(store().ossanCount, 0);
    wait(0.2f);
    EXPECT_EQ(store().ossanCount, 1);
    EXPECT_EQ(settings().get(keys::kOssanCreate), now());  // saved with the spawn
}

TEST_F(GetSceneTest, ADragQueuesHeartsInOrderAndEachFlightAddsOne) {
    saveKey(keys::kTutorialStep2, true);
    open(15, 2.0);  // three hearts credited
    ASSERT_EQ(store().ossanCount, 3);
    for (int i = 0; i < 3; ++i) store().getOssan(i)->setPosition(100.f + 200.f * i, 500.f);
    takeSounds();
    touchDown(20, 300);  // empty space
    for (int i = 0; i < 3; ++i) touchMove(onHeart(i).x, onHeart(i).y);
    touchUp(600, 300);
    EXPECT_EQ(takeSounds(), std::vector<std::string>(3, "effect heart.mp3"));
    frames(1);
    EXPECT_EQ(store().getOssan(0)->status, Ossan::kFlying);
    EXPECT_EQ(store().getOssan(1)->status, 1);
    frames(1);
    EXPECT_EQ(store().getOssan(1)->status, Ossan::kFlying);
    frames(1);
    wait(1.15f);  // 1 s of flight and 0.1 s of fade for the last one
    EXPECT_EQ(counter(), "5");
    EXPECT_EQ(store().money, 5.0);
    EXPECT_EQ(store().ossanCount, 0);
    EXPECT_EQ(heartPanel()->getChildrenCount(), 0u);
}

// However a finger goes over it (tapped again in flight, followed along its path, tapped and
// rubbed on the counter where it lands), a heart bounces once and pays once.
TEST_F(GetSceneTest, OneHeartPaysOnceHoweverItIsTouched) {
    saveKey(keys::kTutorialStep2, true);
    open(5);  // one heart credited; the next is 6 s away, beyond the end of this test
    ASSERT_EQ(store().ossanCount, 1);
    Ossan* heart = store().getOssan(0);
    heart->setPosition(200.f, 400.f);
    takeSounds();
    auto onIt = [&] { return engine::Vec2{heart->getPosition().x, heart->getPosition().y + 10.f}; };

    engine::Vec2 p = onIt();
    touchDown(p.x, p.y);
    touchUp(p.x, p.y);
    frames(1);
    ASSERT_EQ(heart->status, Ossan::kFlying);
    for (int i = 0; i < 3; ++i) {  // taps on it while it flies
        frames(5);
        p = onIt();
        touchDown(p.x, p.y);
        touchUp(p.x, p.y);
    }
    touchDown(onIt().x, onIt().y);
    for (int i = 0; i < 120 && store().money == 0.0; ++i) {
        frames(1);
        touchMove(onIt().x, onIt().y);
    }
    touchUp(onIt().x, onIt().y);
    ASSERT_EQ(store().money, 1.0);
    // Landed: still at the counter until the next frame's sweep.
    ASSERT_EQ(store().getOssan(0), heart);
    ASSERT_EQ(heart->status, Ossan::kCollected);
    const engine::Vec2 counterSpot{GetScene::kFlightEndX, GetScene::kFlightEndY + 10.f};
    touchDown(counterSpot.x, counterSpot.y);
    touchUp(counterSpot.x, counterSpot.y);
    touchDown(counterSpot.x, counterSpot.y);
    for (int i = 0; i < 100; ++i) {  // rubbed on the counter
        touchMove(counterSpot.x + static_cast<float>(i % 7) - 3.f, counterSpot.y);
        frames(1);
    }
    touchUp(counterSpot.x, counterSpot.y);
    wait(1.2f);

    EXPECT_EQ(store().money, 1.0);
    EXPECT_EQ(counter(), "1");
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"effect heart.mp3"});
    EXPECT_EQ(store().ossanCount, 0);
}

// Moving the clock back while the screen is open leaves the last spawn in the future; hearts
// come again one interval after the change, not a year later.
TEST_F(GetSceneTest, SpawningGoesOnAfterTheClockIsMovedBack) {
    saveKey(keys::kTutorialStep2, true);
    open(0);
    wait(6.1f);
    ASSERT_EQ(store().ossanCount, 1);
    clock().set(clock().seconds() - 365.0 * 24 * 3600);
    // Whole seconds: the next heart is due in the second that ends six seconds after the change.
    wait(4.8f);
    EXPECT_EQ(store().ossanCount, 1);
    wait(1.4f);
    EXPECT_EQ(store().ossanCount, 2);
    wait(6.0f);
    EXPECT_EQ(store().ossanCount, 3);
}

TEST_F(GetSceneTest, HugeSavedMoneyShowsTheLargestCount) {
    saveKey(keys::kTutorialStep2, true);
    open(0, 3e9);
    EXPECT_EQ(counter(), "2147483647");
}

TEST_F(GetSceneTest, ReturningWhileHeartsFlyDropsThemAndSavesFirst) {
    saveKey(keys::kTutorialStep2, true);
    open(10, 1.0);
    ASSERT_EQ(store().ossanCount, 2);
    engine::Vec2 p = onHeart(0);
    touchDown(p.x, p.y);
    touchUp(p.x, p.y);
    frames(1);
    takeSounds();
    tap(find("Panel_ui/btn_return"));
    EXPECT_EQ(takeSounds().front(), "effect on.mp3");
    EXPECT_EQ(store().ossanCount, 0);
    EXPECT_EQ(settings().get(keys::kMoney), 1.0);
    EXPECT_EQ(settings().get(keys::kOssanCreate), now());
    wait(1.5f);
    EXPECT_EQ(store().money, 1.0);  // the dropped heart never lands
    EXPECT_EQ(sceneName(), "GameScene");
    // The screen's foreground listener went with it.
    EXPECT_EQ(director().getEventDispatcher().customListenerCount("WillEnterForeground"), 0u);
}

TEST_F(GetSceneTest, ComingBackToTheForegroundCreditsOnlyTheFreeSlots) {
    saveKey(keys::kTutorialStep2, true);
    open(125);  // 25 hearts
    ASSERT_EQ(store().ossanCount, 25);
    clock().advance(60);
    director().getEventDispatcher().dispatchCustomEvent("WillEnterForeground");
    EXPECT_EQ(store().ossanCount, 30);
}

TEST_F(GetSceneTest, NoForegroundHandlerOutlivesTheScreen) {
    saveKey(keys::kTutorialStep2, true);
    open(0);
    director().replaceScene(engine::Scene::create(), 0.f);  // gone without its return button
    frames(1);
    EXPECT_EQ(director().getEventDispatcher().customListenerCount("WillEnterForeground"), 0u);
    director().getEventDispatcher().dispatchCustomEvent("WillEnterForeground");
}

TEST_F(GetSceneTest, TouchesAreIgnoredDuringTheCrossFadeIn) {
    saveKey(keys::kTutorialStep2, true);
    saveKey(keys::kOssanCreate, now() - 5);
    director().runWithScene(engine::Scene::create());
    director().replaceScene(GetScene::createScene(), 0.5f);
    frames(1);
    ASSERT_EQ(store().ossanCount, 1);
    engine::Vec2 p = onHeart(0);
    touchDown(p.x, p.y);
    touchUp(p.x, p.y);
    EXPECT_EQ(store().touchQueue[0], -1);
    wait(0.5f);  // once the fade is over, the same touch queues the heart
    touchDown(p.x, p.y);
    touchUp(p.x, p.y);
    EXPECT_EQ(store().touchQueue[0], 0);
}

}  // namespace
