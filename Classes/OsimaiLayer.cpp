#include "OsimaiLayer.h"

#include "HistoryScene.h"
#include "OssanController.h"
#include "ScreenButtons.h"
#include "ScreenScene.h"
#include "SettingsKeys.h"
#include "ShareShot.h"
#include "StoryScene.h"
#include "engine/render/Sprite.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneReader.h"

using namespace engine;

namespace {

constexpr const char* kLayoutFile = "OsimaiLayer.csb";

template <class Fn>
void wireOrLog(Node* panel, const char* name, Fn onEnded) {
    if (!wireButton(panel, name, onEnded))
        log("ending: \"%s\" has no button \"%s\"; left out", kLayoutFile, name);
}

}  // namespace

Node* OsimaiLayer::attachTo(Node* screen, int chapter) {
    Node* root = SceneReader::createNodeWithFile(kLayoutFile);
    if (!root) {
        log("ending: \"%s\" could not be loaded; no ending layer", kLayoutFile);
        return nullptr;
    }
    screen->addChild(root);
    auto* panel = findChild<Layout>(root, "Panel_bg");
    if (!panel) {
        log("ending: \"%s\" has no panel \"Panel_bg\"; no buttons", kLayoutFile);
        return root;
    }
    // Modal whatever the file says: the main screen's own buttons lie underneath.
    panel->setTouchEnabled(true);
    panel->setSwallowTouches(true);
    wireOrLog(panel, "btn_history", [](Button*) {
        playTapSound();
        leaveTo(&HistoryScene::createScene, SaveProgress::No);
    });
    wireOrLog(panel, "btn_kanso", [chapter](Button*) {
        playTapSound();
        // The closing share shows the title picture alone, centred on the canvas.
        RefPtr<Sprite> title(Sprite::create("titlebg.png"));
        title->setPosition(ShareShot::kWidth / 2.f, ShareShot::kHeight / 2.f);
        ShareShot::share(title.get(), chapter, ShareShot::endingMessage());
    });
    wireOrLog(panel, "btn_restart", [](Button*) {
        playTapSound();
        restartStory();
    });
    return root;
}

void OsimaiLayer::restartStory() {
    UserDefault& s = settings();
    s.set(keys::kStoryScene, 0);
    s.set(keys::kStoryLastPage, 0);
    s.set(keys::kStoryLastScenePage, 0);
    s.set(keys::kBonusOn, false);
    s.set(keys::kBonusLocked, false);
    OssanController* store = OssanController::getInstance();
    store->money = 0.0;
    store->nowExp = 0;
    // One commit for the story's keys and the progress: a kill between two would leave the
    // prologue with the ending's hearts and experience.
    store->saveUserDefault();
    OssanController::destroyInstance();
    leaveTo(&StoryScene::createScene, SaveProgress::No);
}
