/*
 * Builds a small demo application and hands it out through one factory function. On launch the
 * application prepares the view and the search folders, registers a read-out of the tap count, and
 * runs a scene whose layer creates its widgets in init(). After that the layer reacts to button
 * listeners, the per-frame update and the share event. The count lives in the settings store
 * rather than in the layer, so the label, the tap handler and the read-out share one value that
 * outlasts a scene change.
 */
#include "DemoApplication.h"

#include "ContentFolders.h"
#include "GameEvents.h"
#include "bridge/NativeSupport.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/Probes.h"
#include "engine/platform/SettingKey.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace desktop {

namespace {

using engine::Director;

// The saved count of taps on "btn_count".
constexpr engine::SettingKey<int32_t> kCount{"demo_count", 0};

// Reads the store on every call and keeps no copy; before the first tap the key's default gives 0.
int savedCount() { return Director::getInstance()->getUserDefault().get(kCount); }

// The button comes back without a parent or a listener; the caller adds what it needs.
engine::Button* makeButton(const char* name, const char* title, engine::Vec2 at) {
    auto* b = engine::Button::create("btn_wide.png", "btn_wide_pressed.png", "btn_wide_disabled.png");
    b->setName(name);
    b->setTitleText(title);
    b->setTitleFontSize(30.f);
    b->setTitleColor({120, 40, 72, 255});
    b->setPressedActionEnabled(true);
    b->setPosition(at);
    return b;
}

// The demo screen; built anew each time it is shown, it keeps only the saved count.
class DemoLayer : public engine::Layer {
public:
    static engine::Scene* createScene() {
        auto* scene = engine::Scene::create();
        scene->setName("DemoScene");
        scene->addChild(engine::createWithInit<DemoLayer>());
        return scene;
    }

    // If the base class fails, this returns before any widget exists, so the label pointers stay
    // null.
    bool init() override {
        if (!Layer::init()) return false;
        setName("DemoLayer");
        auto* panel = engine::Layout::create();
        panel->setName("Panel_demo");
        panel->setContentSize({640.f, 1136.f});
        panel->setBackgroundColor({40, 24, 48});
        addChild(panel);

        auto* heart = engine::Sprite::create("heart.png");
        heart->setName("heart");
        heart->setPosition(320.f, 820.f);
        panel->addChild(heart);

        auto* title = engine::Label::create("拾心书屋 · 演示", 40.f);
        title->setName("lbl_title");
        title->setPosition(320.f, 1000.f);
        panel->addChild(title);

        auto* badge = engine::ImageView::create("spark.png");
        badge->setName("img_spark");
        badge->setPosition(440.f, 880.f);
        panel->addChild(badge);

        count_ = engine::Text::create(std::to_string(savedCount()), 48.f);
        count_->setName("txt_count");
        count_->setPosition(320.f, 680.f);
        panel->addChild(count_);

        clock_ = engine::Text::create("", 24.f);
        clock_->setName("txt_clock");
        clock_->setPosition(320.f, 1080.f);
        panel->addChild(clock_);
        // The label was created empty, so it gets its first text here rather than waiting for an
        // update.
        showClock();

        status_ = engine::Text::create("", 28.f);
        status_->setName("txt_status");
        status_->setPosition(320.f, 140.f);
        panel->addChild(status_);

        auto* counter = makeButton("btn_count", "点一下", {320.f, 570.f});
        // One tap reports several touch phases; counting only ENDED makes it add one.
        counter->addTouchEventListener([this](engine::Ref*, engine::TouchEventType type) {
            if (type == engine::TouchEventType::ENDED) countTap();
        });
        panel->addChild(counter);

        auto* off = makeButton("btn_off", "不可用", {320.f, 460.f});
        off->setTitleColor({220, 220, 224, 255});
        // This button also has no listener, so it has nothing to run.
        off->setEnabled(false);
        off->setBright(false);
        panel->addChild(off);

        auto* next = makeButton("btn_next", "换一页", {320.f, 350.f});
        next->addTouchEventListener([](engine::Ref*, engine::TouchEventType type) {
            if (type != engine::TouchEventType::ENDED) return;
            Director::getInstance()->getAudio().playEffect("on.mp3", false, 1.f, 0.f, 1.f);
            // The new scene gets a fresh DemoLayer, which reads its count back from the store.
            Director::getInstance()->replaceScene(createScene(), 0.5f);
        });
        panel->addChild(next);

        // Shares a shipped picture; the Java side reports the finished share with "sended".
        auto* share = makeButton("btn_share", "分享", {320.f, 240.f});
        share->addTouchEventListener([](engine::Ref*, engine::TouchEventType type) {
            if (type != engine::TouchEventType::ENDED) return;
            Director::getInstance()->getAudio().playEffect("on.mp3", false, 1.f, 0.f, 1.f);
            // Kept in a local string so that the pointer from c_str() stays valid during the call
            // below.
            std::string picture = engine::FileUtils::getInstance()->fullPathForFilename("heart.png");
            NativeSupport::openTwitter_json(picture.c_str(), "拾心书屋 演示");
        });
        panel->addChild(share);

        // The Java side's share report, which the launcher's live-Java case waits for.
        shared_ = engine::CustomEventSubscription(events::kShareFinished,
                                                  [this](engine::EventCustom*) { status_->setString("分享完成"); });
        scheduleUpdate();
        return true;
    }

    // Ignores the frame step: the time comes from the director's clock, which the host moves on
    // before it runs the frame.
    void update(float) override { showClock(); }

private:
    // The wall clock as the game reads it, whole seconds since the epoch.
    void showClock() { clock_->setString(std::to_string(Director::getInstance()->getClock().now())); }

    // Counts up from the stored value, not from the label: with 4 saved, n is 5, which is stored,
    // flushed and then shown. The flush belongs to each tap because the host's teardown closes the
    // store without one.
    void countTap() {
        int n = savedCount() + 1;
        auto& store = Director::getInstance()->getUserDefault();
        store.set(kCount, n);
        store.flush();
        count_->setString(std::to_string(n));
        Director::getInstance()->getAudio().playEffect("on.mp3", false, 1.f, 0.f, 1.f);
        engine::log("demo: count = %d", n);
    }

    engine::Text* count_ = nullptr;   // child of the panel, which this layer keeps
    engine::Text* status_ = nullptr;  // likewise
    engine::Text* clock_ = nullptr;   // likewise
    // The handler captures this layer, so the subscription is held here and goes with it. Being
    // the last member, it is destroyed first.
    engine::CustomEventSubscription shared_;
};

class DemoApplication : public engine::Application {
public:
    // The probe is registered by name outside this object, so it has to be removed explicitly.
    ~DemoApplication() override { engine::Probes::remove("hearts"); }

    bool applicationDidFinishLaunching() override {
        auto* director = Director::getInstance();
        // The host sets a view sized to its canvas before launching; that one is kept, and this is
        // only the fallback.
        if (!director->getOpenGLView()) director->setOpenGLView(std::make_unique<engine::View>("Velumine demo"));
        // The same size as the demo's panel, so widget positions are design points.
        director->getOpenGLView()->setDesignResolutionSize(640.f, 1136.f, engine::ResolutionPolicy::ShowAll);
        director->setAnimationInterval(1.0 / 60.0);
        // Must come before the scene is created, since its widgets load pictures by bare file
        // name.
        engine::FileUtils::getInstance()->setSearchPaths(contentSearchFolders());
        // The demo's hearts are its taps, so scripts read them through the same probe as the game's.
        engine::Probes::set("hearts", [] { return int64_t{savedCount()}; });
        director->runWithScene(DemoLayer::createScene());
        return true;
    }
};

}  // namespace

std::unique_ptr<engine::Application> createDemoApplication() { return std::make_unique<DemoApplication>(); }

}  // namespace desktop
