// A cold headless start to the first drawn frame (SDL start, canvas, director, a scene with
// pictures and Chinese text, one frame) against SDL initialisation alone. Each run is a fresh
// process, so nothing (fonts, fontconfig's cache, SDL state) is warm from an earlier run; the
// process start itself is in both and cancels out of the difference.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/render/Canvas.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

extern char** environ;

namespace {

constexpr const char* kChildVar = "VELUMINE_STARTUP_CHILD";

// What the launcher does before its first headless frame, minus reading the game's content.
int engineStart() {
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
    auto canvas = engine::Canvas::createHeadless({640.f, 1136.f});
    if (!canvas) return 2;
    engine::Director* d = engine::Director::getInstance();
    d->setOpenGLView(std::make_unique<engine::View>("bench", canvas->pixelSize()));
    d->setRenderer(&canvas->renderer());
    std::vector<uint8_t> px(256 * 256 * 4, 200);
    engine::Scene* scene = engine::Scene::create();
    for (int i = 0; i < 4; ++i) {
        engine::Sprite* s = engine::Sprite::create();
        s->setTexture(engine::Texture::createFromPixels(256, 256, px.data()));
        s->setPosition(160.f + 320.f * (i % 2), 300.f + 500.f * (i / 2));
        scene->addChild(s);
    }
    engine::Label* title = engine::Label::create("拾心书屋", 64);
    title->setPosition(320, 900);
    scene->addChild(title);
    engine::Label* line = engine::Label::create("今天也要加油哦", 28);
    line->setPosition(320, 700);
    scene->addChild(line);
    d->runWithScene(scene);
    canvas->beginFrame(*d->getOpenGLView());
    d->mainLoop(1.f / 60.f);
    canvas->endFrame();
    int w = 0, h = 0;
    return canvas->readPixels(w, h).empty() ? 3 : 0;
}

int sdlStart() {
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
    return 0;
}

// Runs before main in a child started by the benchmark: do the one start, then leave at once.
struct ChildMode {
    ChildMode() {
        const char* mode = std::getenv(kChildVar);
        if (!mode) return;
        int rc = std::strcmp(mode, "engine") == 0 ? engineStart() : std::strcmp(mode, "sdl") == 0 ? sdlStart() : 0;
        _exit(rc);
    }
} childMode;

// Starts this program again in the given child mode and waits for it; false when it failed.
bool spawnChild(const char* mode) {
    static std::string self = [] {
        std::string path(4096, '\0');
        ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
        path.resize(std::size_t(n > 0 ? n : 0));
        return path;
    }();
    if (self.empty()) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kChildVar, std::strlen(kChildVar)) != 0) env.emplace_back(*e);
    env.push_back(std::string(kChildVar) + "=" + mode);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {self.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void runChild(benchmark::State& state, const char* mode) {
    for (auto _ : state) {
        if (!spawnChild(mode)) {
            state.SkipWithError((std::string("the child failed in mode ") + mode).c_str());
            return;
        }
    }
}

void BM_ColdStartToFirstFrame(benchmark::State& state) { runChild(state, "engine"); }
BENCHMARK(BM_ColdStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColdSdlInitOnly(benchmark::State& state) { runChild(state, "sdl"); }
BENCHMARK(BM_ColdSdlInitOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in turns, so machine noise hits them alike; reports each, the ratio and the difference.
void BM_ColdStartRatio(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    double engineSeconds = 0, sdlSeconds = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        bool ok = spawnChild("engine");
        auto t1 = clock::now();
        ok = spawnChild("sdl") && ok;
        auto t2 = clock::now();
        if (!ok) {
            state.SkipWithError("a child failed");
            return;
        }
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        sdlSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["engine_ms"] = engineSeconds / n * 1e3;
    state.counters["sdl_ms"] = sdlSeconds / n * 1e3;
    state.counters["extra_ms"] = (engineSeconds - sdlSeconds) / n * 1e3;
    state.counters["ratio"] = sdlSeconds > 0 ? engineSeconds / sdlSeconds : 0;
}
BENCHMARK(BM_ColdStartRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
