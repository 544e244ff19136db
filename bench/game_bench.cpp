// The game's own hot paths: a frame of the collection screen with 30 hearts in flight (update
// alone, and update with the software draw), and creating the main screen (data load, parse and
// scene file) against only reading the same files' bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "ContentFolders.h"
#include "GameScene.h"
#include "GetScene.h"
#include "Ossan.h"
#include "OssanController.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/render/Canvas.h"

namespace {

using namespace engine;

// A headless game world like the launcher's: shipped content, a fresh data folder, recorded
// audio, a virtual clock and a seeded random source.
struct World {
    World() {
        char tmpl[] = "/tmp/velumine-bench-XXXXXX";
        data = mkdtemp(tmpl);
        FileUtils* files = FileUtils::getInstance();
        files->setContentRoot(VELUMINE_SOURCE_DIR);
        files->setSearchPaths(contentSearchFolders());
        files->setWritablePath(data);
        restart();
    }
    // Ends every scene and installs fresh services (reset drops the old ones).
    void restart() {
        Director* d = Director::getInstance();
        Renderer* renderer = d->getRenderer();
        // Far enough on that a full field is credited again on entry. Read before reset(), which
        // frees the clock.
        const double start = clock ? clock->seconds() + 1000.0 : 1700000000.0;
        clock = nullptr;
        d->reset();
        d->setRenderer(renderer);
        d->setAudio(std::make_unique<RecordingAudio>());
        auto c = std::make_unique<VirtualClock>(start);
        clock = c.get();
        d->setClock(std::move(c));
        d->setRandom(std::make_unique<SeededRandom>(7));
        OssanController::destroyInstance();
    }
    ~World() {
        Director::getInstance()->setRenderer(nullptr);
        Director::getInstance()->reset();
        OssanController::destroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    void frame(float dt = 1.f / 60.f) {
        clock->advance(dt);
        Director::getInstance()->mainLoop(dt);
    }
    std::string data;
    VirtualClock* clock = nullptr;
    LogCapture quiet{true};
};

// Opens the collection screen with a full field and sends all 30 hearts on their way.
void launchThirtyHearts(World& w) {
    Director* d = Director::getInstance();
    d->runWithScene(GetScene::createScene());
    w.frame();
    OssanController* store = OssanController::getInstance();
    for (int i = 0; i < OssanController::kSlots; ++i)
        if (Ossan* h = store->getOssan(i)) store->checkTouch(int(h->getPosition().x), int(h->getPosition().y) + 5);
    for (int i = 0; i < OssanController::kSlots; ++i) w.frame();  // one take-off per frame
}

// Hearts of the field now flying (the benchmark reports it, so a broken set-up shows).
int flying() {
    int n = 0;
    OssanController* store = OssanController::getInstance();
    for (int i = 0; i < OssanController::kSlots; ++i)
        if (Ossan* h = store->getOssan(i)) n += h->status == Ossan::kFlying ? 1 : 0;
    return n;
}

// Each iteration stages a field of 30 hearts taking off (not timed), then times the 60 frames of
// their flight. The "per_frame" counter is the figure to read.
void runFlights(benchmark::State& state, World& w) {
    constexpr int kFrames = 60;
    int flyingAtStart = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.restart();
        launchThirtyHearts(w);
        flyingAtStart = flying();
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i) w.frame();
    }
    state.counters["flying"] = flyingAtStart;
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CollectionFrame_Update(benchmark::State& state) {
    World w;
    runFlights(state, w);
}
BENCHMARK(BM_CollectionFrame_Update)->Unit(benchmark::kMillisecond);

void BM_CollectionFrame_UpdateAndDraw(benchmark::State& state) {
    World w;
    auto canvas = Canvas::createHeadless({640.f, 1136.f});
    View view("bench", {640.f, 1136.f});
    view.setDesignResolutionSize(640.f, 1136.f, ResolutionPolicy::ShowAll);
    Director* d = Director::getInstance();
    d->setRenderer(&canvas->renderer());
    d->setBeforeDraw([&] { canvas->beginFrame(view); });
    d->setAfterDraw([&] { canvas->endFrame(); });
    runFlights(state, w);
    d->setBeforeDraw(nullptr);
    d->setAfterDraw(nullptr);
}
BENCHMARK(BM_CollectionFrame_UpdateAndDraw)->Unit(benchmark::kMillisecond);

void BM_CreateMainScreen(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        Scene* s = GameScene::createScene();
        benchmark::DoNotOptimize(s);
        AutoreleasePool::drain();
    }
}
BENCHMARK(BM_CreateMainScreen)->Unit(benchmark::kMicrosecond);

// The baseline: only the bytes of the files the main screen reads when it is created.
void BM_ReadMainScreenFiles(benchmark::State& state) {
    World w;
    FileUtils* files = FileUtils::getInstance();
    for (auto _ : state) {
        for (const char* name : {"story.json", "subtitle.json", "GameScene.csb", "kirakira.plist"})
            benchmark::DoNotOptimize(files->getStringFromFile(name));
    }
}
BENCHMARK(BM_ReadMainScreenFiles)->Unit(benchmark::kMicrosecond);

}  // namespace
