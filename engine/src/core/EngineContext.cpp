#include "engine/core/EngineContext.h"

#include <string>
#include <system_error>

#include "engine/core/Node.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/platform/StoreBackend.h"
#include "engine/platform/UserDefault.h"

namespace engine {

EngineContext::EngineContext() = default;

EngineContext::~EngineContext() {
    // Actions hold their targets; letting go of them may run node destructors, which look for
    // their world's parts while these are still whole.
    actions_.clear();
    scheduler_.clear();
    events_.clear();
}

namespace {

// The settings store of the writable folder as it is set now; the opening itself may run on any
// thread.
std::function<std::unique_ptr<UserDefault>()> defaultStore() {
    FileUtils* files = FileUtils::getInstance();
    return [path = files->getWritablePath() + "settings.db", durable = !files->isWritablePathScratch()] {
        return std::make_unique<UserDefault>(makeStoreBackend(path, durable));
    };
}

}  // namespace

UserDefault& EngineContext::getUserDefault() {
    if (!settings_ && settingsAhead_.valid()) settings_ = settingsAhead_.get();
    if (!settings_) settings_ = defaultStore()();
    return *settings_;
}

void EngineContext::setUserDefault(std::unique_ptr<UserDefault> store) {
    if (settingsAhead_.valid()) settingsAhead_.get();  // replaced before it was taken
    settings_ = std::move(store);
}

void EngineContext::openUserDefaultAhead() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    if (settings_ || settingsAhead_.valid()) return;
    try {
        settingsAhead_ = std::async(std::launch::async, defaultStore());
    } catch (const std::system_error&) {
        // no thread to be had: opened when first asked for, as without this call
    }
#endif
}

Audio& EngineContext::getAudio() {
    if (!audio_) audio_ = std::make_unique<RecordingAudio>();
    return *audio_;
}
void EngineContext::setAudio(std::unique_ptr<Audio> audio) { audio_ = std::move(audio); }

Clock& EngineContext::getClock() {
    if (!clock_) clock_ = std::make_unique<SystemClock>();
    return *clock_;
}
void EngineContext::setClock(std::unique_ptr<Clock> clock) { clock_ = std::move(clock); }

Random& EngineContext::getRandom() {
    if (!random_) random_ = std::make_unique<SystemRandom>();
    return *random_;
}
void EngineContext::setRandom(std::unique_ptr<Random> random) { random_ = std::move(random); }

void EngineContext::runOnMainThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(fn));
}

bool EngineContext::hasQueuedWork() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return !queue_.empty();
}

void EngineContext::runQueuedWork() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        work.swap(queue_);
    }
    for (auto& fn : work) fn();
}

void EngineContext::adopt(Node* node, EngineContext& from) {
    if (!node || &from == this) return;
    actions_.takeActionsOf(node, from.actions_);
    if (from.scheduler_.isScheduled(node)) {
        from.scheduler_.unscheduleUpdate(node);
        scheduler_.scheduleUpdate(node);
    }
    events_.takeListenersOf(node, from.events_);
}

}  // namespace engine
