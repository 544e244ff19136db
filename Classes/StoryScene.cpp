#include "StoryScene.h"

#include <algorithm>
#include <limits>

#include "GameScene.h"
#include "bridge/NativeSupport.h"
#include "OssanController.h"
#include "ScreenButtons.h"
#include "ScreenScene.h"
#include "SettingsKeys.h"
#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {
constexpr float kCharacterInterval = 0.07f;
}

Scene* StoryScene::createScene() { return makeScreenScene<StoryScene>("StoryScene"); }

StoryScene* StoryScene::create() { return createWithInit<StoryScene>(); }

StoryScene::~StoryScene() = default;

int StoryScene::characterLength(unsigned char b) {
    if (b < 0x80) return 1;
    if (b <= 0xDF) return 2;
    if (b <= 0xEF) return 3;
    return 4;
}

bool StoryScene::init() {
    if (!Layer::init()) return false;
    Director* director = Director::getInstance();
    director->getAudio().stopBackgroundMusic();
    OssanController::getInstance()->bgmPlaying = false;

    story.loadStory();
    scene = settings().get(keys::kStoryScene);
    const SceneRecords records = story.recordsOfScene(scene);
    max_page = records.count;
    msg_index = records.first;
    page = 0;
    log("max_page = %d", max_page);

    if (Node* root = SceneReader::createNodeWithFile("StoryScene.csb")) {
        addChild(root);
        panel_ui = root->getChildByName("Panel_ui");
    }
    txt_msg = findChild<Text>(panel_ui, "txt_msg");
    if (txt_msg) txt_msg->setString("");
    btn = findChild<Button>(panel_ui, "btn");
    if (btn) {
        btn->addTouchEventListener([this](Ref*, TouchEventType type) {
            if (type == TouchEventType::ENDED) onGoOn();
        });
        btn->setOpacity(0);
        btn->setPressedActionEnabled(true);
        btn->setTouchEnabled(false);
    }
    if (!canBeTapped(btn)) {
        // A damaged layout must not stop the story: without its go-on button a tap anywhere
        // goes on once the page is complete.
        log("story reader: StoryScene.csb gives no \"btn\" to tap; a tap anywhere goes on");
        RefPtr<TouchListener> anywhere(TouchListener::create());
        anywhere->onTouchBegan = [](Touch*) { return true; };
        anywhere->onTouchEnded = [this](Touch*) {
            if (waiting) onGoOn();
        };
        director->getEventDispatcher().addTouchListener(anywhere.get(), this);
    }

    beginPage();
    typing = false;  // the first page waits for the intro
    scheduleUpdate();

    if (scene == StoryData::kEndingScene) {
        startEndingTitles();
    } else {
        runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { startReveal(); })));
    }
    NativeSupport::sendAnalyticsScreen("StoryScene");
    return true;
}

void StoryScene::beginPage() {
    // A scene with no record reads as an empty page: the reveal ends at once and the next tap goes on.
    msg_len = static_cast<uint32_t>(story.record(msg_index).msg.size());
    shown_text.clear();
    byte_pos = 0;
    // The old page goes at once: left up until the first character came, it read as a stutter.
    if (txt_msg) txt_msg->setString(shown_text);
    // The page is revealed on its final lines: no character hops to the next line mid-reveal.
    if (txt_msg) txt_msg->setLineBreaksOf(story.record(msg_index).msg);
}

void StoryScene::startReveal() {
    elapsed = 0.f;
    interval = kCharacterInterval;
    typing = true;
}

void StoryScene::startEndingTitles() {
    Node* ending = SceneReader::createNodeWithFile("EndingLayer.csb");
    Node* panel = ending ? ending->getChildByName("Panel_bg") : nullptr;
    if (!ending || !panel) {
        log("ending titles missing: the scene starts at once");
        if (ending) addChild(ending);
        startReveal();
        return;
    }
    panel->setOpacity(0);
    addChild(ending);
    Node* title = panel->getChildByName("txt_itinen");
    // The panel and title are not owned: the ending layer keeps them until the last step removes it.
    auto fadeAway = [this, panel, ending] {
        panel->runAction(Sequence::create(FadeOut::create(3.0f), DelayTime::create(1.0f), CallFunc::create([this, ending] {
            ending->removeFromParent();
            startReveal();
        })));
    };
    auto showTitle = [title, fadeAway] {
        if (!title) {
            fadeAway();
            return;
        }
        title->runAction(Sequence::create(Spawn::create(FadeIn::create(2.5f), MoveBy::create(2.5f, {0.f, -150.f})),
                                          DelayTime::create(1.0f), FadeOut::create(1.5f), CallFunc::create(fadeAway)));
    };
    panel->runAction(Sequence::create(DelayTime::create(0.5f), FadeIn::create(3.0f), DelayTime::create(0.5f),
                                      CallFunc::create(showTitle)));
}

// A page waiting for its tap asks for no frames; a page being typed, one per character.
double StoryScene::updateQuietFor() const {
    if (!typing) return std::numeric_limits<double>::infinity();
    if (shown_text.size() >= msg_len) return 0.0;
    return std::max(0.0, double(interval) - double(elapsed));
}

void StoryScene::update(float dt) {
    if (!typing) return;
    if (shown_text.size() >= msg_len) {
        typing = false;
        waiting = true;
        if (btn) {
            btnFadeIn = FadeIn::create(0.5f);
            btn->runAction(btnFadeIn.get());
            btn->setTouchEnabled(true);
        }
        return;
    }
    elapsed += dt;
    if (!(elapsed > interval)) return;
    elapsed -= interval;
    const std::string& text = story.record(msg_index).msg;
    if (static_cast<std::size_t>(byte_pos) >= text.size()) return;
    int n = characterLength(static_cast<unsigned char>(text[static_cast<std::size_t>(byte_pos)]));
    shown_text.append(text, static_cast<std::size_t>(byte_pos), static_cast<std::size_t>(n));
    byte_pos += n;
    if (txt_msg) txt_msg->setString(shown_text);
}

void StoryScene::onGoOn() {
    waiting = false;
    playTapSound();
    if (btn) {
        // A tap during the fade-in must not let the fade bring the button back over the next page.
        // Only the fade is stopped: the pressed zoom is on its way back and must finish.
        if (btnFadeIn) btn->stopAction(btnFadeIn.get());
        btnFadeIn.reset();
        btn->setOpacity(0);
        btn->setTouchEnabled(false);
    }
    ++msg_index;
    ++page;
    if (page < max_page) {
        beginPage();
        elapsed = 0.f;
        typing = true;
        return;
    }
    ++scene;
    settings().set(keys::kStoryScene, scene);
    settings().flush();
    leaveTo(scene == StoryData::kEndingScene ? &StoryScene::createScene : &GameScene::createScene, SaveProgress::No);
}
