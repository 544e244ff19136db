// Two engine worlds in one process: the process-wide Director's and one of the test's own. Each
// node reaches the world of the tree it is in, and nothing one world does shows in the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/core/EngineContext.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

using namespace engine;

namespace {

// Counts its updates and, as a touch target, claims every touch on it.
class Probe : public Node {
public:
    static Probe* create(const std::string& name) {
        Probe* p = createWithInit<Probe>();
        p->setName(name);
        p->setContentSize({100.f, 100.f});
        return p;
    }
    void update(float) override { ++updates; }
    void listenForTouches() {
        auto* l = TouchListener::create();
        l->onTouchBegan = [this](Touch*) { return ++began, true; };
        l->onTouchEnded = [this](Touch*) { ++ended; };
        getContext().getEventDispatcher().addTouchListener(l, this);
    }
    int updates = 0, began = 0, ended = 0;
};

class EngineContextTest : public harness::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        sceneA = Scene::create();
        director().runWithScene(sceneA);
        other = std::make_unique<Director>();
        sceneB = Scene::create();
        other->runWithScene(sceneB);
    }
    void TearDown() override {
        other.reset();
        EngineTest::TearDown();
    }
    EngineContext& worldA() { return director().getContext(); }
    EngineContext& worldB() { return other->getContext(); }

    Scene* sceneA = nullptr;
    Scene* sceneB = nullptr;
    std::unique_ptr<Director> other;
};

TEST_F(EngineContextTest, NodesReachTheWorldOfTheirTreeAndTheProcessWideOneWhileDetached) {
    Probe* detached = Probe::create("loose");
    RefPtr<Probe> keep(detached);
    EXPECT_EQ(&detached->getContext(), &worldA());

    Node* parent = Node::create();
    sceneB->addChild(parent);
    parent->addChild(detached);
    EXPECT_EQ(&parent->getContext(), &worldB());
    EXPECT_EQ(&detached->getContext(), &worldB());

    detached->removeFromParent();
    EXPECT_EQ(&detached->getContext(), &worldA());
    EXPECT_EQ(&sceneA->getContext(), &worldA());

    // A child cannot be handed a world of its own: it follows its parent.
    parent->setContext(&worldA());
    EXPECT_EQ(&parent->getContext(), &worldB());
}

TEST_F(EngineContextTest, EachWorldStepsOnlyItsOwnUpdatesAndActions) {
    Probe* a = Probe::create("a");
    Probe* b = Probe::create("b");
    sceneA->addChild(a);
    sceneB->addChild(b);
    a->scheduleUpdate();
    b->scheduleUpdate();
    a->runAction(MoveBy::create(1.f, {60.f, 0.f}));
    b->runAction(MoveBy::create(1.f, {0.f, 60.f}));

    EXPECT_TRUE(worldA().getScheduler().isScheduled(a));
    EXPECT_FALSE(worldA().getScheduler().isScheduled(b));
    EXPECT_EQ(worldB().getActionManager().numberOfRunningActions(b), 1u);
    EXPECT_EQ(worldA().getActionManager().numberOfRunningActions(b), 0u);

    frames(30);  // the process-wide world only
    EXPECT_EQ(a->updates, 30);
    EXPECT_EQ(b->updates, 0);
    EXPECT_NEAR(a->getPosition().x, 30.f, 0.01f);
    EXPECT_EQ(b->getPosition().y, 0.f);

    for (int i = 0; i < 10; ++i) other->mainLoop(1.f / 60.f);
    EXPECT_EQ(a->updates, 30);
    EXPECT_EQ(b->updates, 10);
    EXPECT_NEAR(b->getPosition().y, 10.f, 0.01f);
    EXPECT_NEAR(a->getPosition().x, 30.f, 0.01f);
}

TEST_F(EngineContextTest, ANodeBuiltDetachedTakesWhatItRegisteredIntoTheWorldItJoins) {
    // Screens build their trees before they are shown: what they start then must follow them.
    Node* built = Node::create();
    Probe* child = Probe::create("child");
    built->addChild(child);
    child->scheduleUpdate();
    child->listenForTouches();
    child->runAction(Sequence::create(MoveBy::create(1.f, {60.f, 0.f}), RemoveSelf::create()));
    RefPtr<Node> keepBuilt(built);
    RefPtr<Probe> keepChild(child);
    EXPECT_TRUE(worldA().getScheduler().isScheduled(child));

    sceneB->addChild(built);
    EXPECT_FALSE(worldA().getScheduler().isScheduled(child));
    EXPECT_TRUE(worldB().getScheduler().isScheduled(child));
    EXPECT_EQ(worldA().getActionManager().numberOfRunningActions(child), 0u);
    ASSERT_EQ(worldB().getActionManager().numberOfRunningActions(child), 1u);

    frames(5);
    EXPECT_EQ(child->updates, 0);
    other->touchBegan(0, {50.f, 50.f});
    other->touchEnded(0, {50.f, 50.f});
    EXPECT_EQ(child->began, 1);
    EXPECT_EQ(child->ended, 1);
    director().touchBegan(0, {50.f, 50.f});
    EXPECT_EQ(child->began, 1);

    // Half way in world B, then out of it without cleanup and into world A: the move goes on
    // where it was, not from its start.
    for (int i = 0; i < 30; ++i) other->mainLoop(1.f / 60.f);
    EXPECT_NEAR(child->getPosition().x, 30.f, 0.01f);
    built->removeFromParentAndCleanup(false);
    EXPECT_EQ(worldA().getActionManager().numberOfRunningActions(child), 1u);
    sceneA->addChild(built);
    frames(30);
    EXPECT_NEAR(child->getPosition().x, 60.f, 0.01f);
    frames(1);
    EXPECT_EQ(child->getParent(), nullptr) << "the sequence's last step ran in world A";
    EXPECT_EQ(child->updates, 60) << "30 frames in each world";
}

TEST_F(EngineContextTest, CustomEventsAndQueuedWorkStayInTheirWorld) {
    int heardA = 0, heardB = 0, ranA = 0, ranB = 0;
    worldA().getEventDispatcher().addCustomEventListener("ping", [&](EventCustom*) { ++heardA; });
    worldB().getEventDispatcher().addCustomEventListener("ping", [&](EventCustom*) { ++heardB; });
    other->getEventDispatcher().dispatchCustomEvent("ping");
    EXPECT_EQ(heardA, 0);
    EXPECT_EQ(heardB, 1);

    director().runOnMainThread([&] { ++ranA; });
    other->runOnMainThread([&] { ++ranB; });
    other->mainLoop(1.f / 60.f);
    EXPECT_EQ(ranA, 0);
    EXPECT_EQ(ranB, 1);
    frames(1);
    EXPECT_EQ(ranA, 1);
}

TEST_F(EngineContextTest, ResettingOneWorldLeavesTheOtherRunning) {
    Probe* a = Probe::create("a");
    Probe* b = Probe::create("b");
    sceneA->addChild(a);
    sceneB->addChild(b);
    a->scheduleUpdate();
    b->scheduleUpdate();
    RefPtr<Probe> keepB(b);  // outlives its world's reset, so it must not point into it
    RefPtr<Scene> keepSceneB(sceneB);

    other->reset();
    EXPECT_EQ(other->getRunningScene(), nullptr);
    EXPECT_EQ(&b->getContext(), &worldA()) << "a scene let go of returns its nodes to the process-wide world";
    EXPECT_FALSE(worldB().getScheduler().isScheduled(b));

    frames(3);
    EXPECT_EQ(a->updates, 3);
    EXPECT_EQ(b->updates, 0) << "its scene is no longer shown anywhere";
    EXPECT_EQ(&a->getContext(), &worldA());
}

// The settings store opened ahead (on a worker, while a start goes on) is the one of the writable
// folder at the time of asking, handed to the first getUserDefault; a store set meanwhile wins.
TEST_F(EngineContextTest, ASettingsStoreOpenedAheadIsTheFirstOneAskedFor) {
    const std::string early = dataDir() + "/early", later = dataDir() + "/later";
    std::filesystem::create_directories(early);
    std::filesystem::create_directories(later);
    {
        UserDefault seed(early + "/settings.db");
        seed.setIntegerForKey("hearts", 7);
        ASSERT_TRUE(seed.flush());
    }
    auto* files = FileUtils::getInstance();
    const std::string writable = files->getWritablePath();
    files->setWritablePath(early);
    {
        EngineContext world;
        world.openUserDefaultAhead();
        world.openUserDefaultAhead();  // already on its way: nothing more
        files->setWritablePath(later);
        EXPECT_EQ(world.getUserDefault().getIntegerForKey("hearts", 0), 7);
        EXPECT_EQ(world.getUserDefault().path(), early + "/settings.db");
    }
    {
        EngineContext world;
        files->setWritablePath(early);
        world.openUserDefaultAhead();
        world.setUserDefault(std::make_unique<UserDefault>(later + "/settings.db"));
        EXPECT_EQ(world.getUserDefault().getIntegerForKey("hearts", 0), 0);
        EXPECT_EQ(world.getUserDefault().path(), later + "/settings.db");
    }
    {
        EngineContext world;  // opened ahead, never asked for: closed with the world
        world.openUserDefaultAhead();
    }
    files->setWritablePath(writable);
}

}  // namespace
