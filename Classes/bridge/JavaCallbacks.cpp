/*
 * Wraps each report in a closure and hands it on, through the hook if one is set and otherwise
 * through the Director, so the settings store and the event dispatcher are touched by the closure
 * and not by the posting call itself.
 */
#include "JavaCallbacks.h"

#include "GameEvents.h"
#include "SettingsKeys.h"

#include "engine/core/Director.h"
#include "engine/platform/UserDefault.h"

namespace {

JavaCallbacks::HandOver& handOverHook() {
    static JavaCallbacks::HandOver hook;
    return hook;
}

void handOver(std::function<void()> work) {
    const JavaCallbacks::HandOver& hook = handOverHook();
    if (hook)
        hook(std::move(work));
    else
        engine::Director::getInstance()->runOnMainThread(std::move(work));
}

}  // namespace

void JavaCallbacks::postEvent(const char* name) {
    handOver([name] { engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(name); });
}

void JavaCallbacks::postGuardedReward() { handOver([] { raiseIfHereChecked(); }); }

void JavaCallbacks::raiseIfHereChecked() {
    engine::Director* director = engine::Director::getInstance();
    engine::UserDefault& store = settings();
    if (!store.get(keys::kHereCheck)) return;
    // Cleared before the event goes out: of two queued reports the second finds false and raises
    // nothing, unless the flag was set again in between.
    store.set(keys::kHereCheck, false);
    store.flush();
    director->getEventDispatcher().dispatchCustomEvent(events::kRewardCompleted);
}

void JavaCallbacks::setHandOverForTesting(HandOver hook) { handOverHook() = std::move(hook); }
