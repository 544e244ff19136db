#include "AppDelegate.h"

#include "GameEvents.h"

#include "ContentFolders.h"
#include "LogoScene.h"
#include "OssanController.h"

#include <memory>

#include "engine/core/Director.h"
#include "engine/platform/UserDefault.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/platform/Audio.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Probes.h"
#include "engine/render/Texture.h"
#include "engine/ui/SceneReader.h"

namespace engine {
std::unique_ptr<Application> createApplication() { return std::make_unique<AppDelegate>(); }
}  // namespace engine

namespace {
constexpr float kDesignWidth = 640.f;
constexpr float kDesignHeight = 1136.f;
constexpr double kFrameInterval = 1.0 / 60.0;
}  // namespace

void AppDelegate::initGLContextAttrs() {
    engine::SurfaceAttributes attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    setSurfaceAttributes(attrs);
}

void AppDelegate::applicationWillLaunch() {
    // The logo's pictures decode, and the settings store the logo writes opens, while the window
    // or canvas is made.
    engine::FileUtils::getInstance()->setSearchPaths(contentSearchFolders());
    engine::TextureCache::getInstance()->prefetch(engine::SceneReader::picturesOf("LogoScene.csb"));
    engine::Director::getInstance()->getContext().openUserDefaultAhead();
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto* director = engine::Director::getInstance();
    if (!director->getOpenGLView()) director->setOpenGLView(std::make_unique<engine::View>("My Game"));
    director->getOpenGLView()->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::ShowAll);
    director->setDisplayStats(false);
    director->setAnimationInterval(kFrameInterval);
    engine::FileUtils::getInstance()->setSearchPaths(contentSearchFolders());
    // Read-outs for the script driver that replays players' runs.
    engine::Probes::set("money", [] { return static_cast<int64_t>(OssanController::getInstance()->shownMoney()); });
    engine::Probes::set("exp", [] { return static_cast<int64_t>(OssanController::getInstance()->nowExp); });
    engine::Probes::set("hearts", [] { return static_cast<int64_t>(OssanController::getInstance()->ossanCount); });
    director->runWithScene(LogoScene::createScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    auto* director = engine::Director::getInstance();
    director->stopAnimation();
    director->getAudio().pauseBackgroundMusic();
    // A phone may end an app in the background without another word, and the collection screen
    // saves its hearts only on the way out: save them now.
    OssanController::saveIfLoaded();
    // A store that could not write tries again here, whenever it last tried: this may be the
    // last moment the process has.
    director->getUserDefault().flushNow();
}

void AppDelegate::applicationWillEnterForeground() {
    auto* director = engine::Director::getInstance();
    director->startAnimation();
    director->getAudio().resumeBackgroundMusic();
    director->getEventDispatcher().dispatchCustomEvent(events::kWillEnterForeground);
}
