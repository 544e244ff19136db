// The launcher's window against a bare SDL2 program of the same size (bench/bare/sdl_window.cpp),
// both whole processes on the display given by DISPLAY (scripts/test gives them a virtual one):
// - the start to the first presented frame and the exit (a script of one frame), in turns;
// - a still screen: the main screen left alone, against the bare window idle on SDL_WaitEvent:
//   CPU share, wake-ups a second and peak memory, measured from /proc over a few seconds.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ProcessRuns.h"
#include "StartRace.h"

namespace {

using namespace std::chrono_literals;

bool haveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return true;
    state.SkipWithError("no display (run it under xvfb-run -a)");
    return false;
}

void BM_WindowFirstFrameRatio(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const std::string dir = bench::makeTempDir();
    const std::string script = dir + "/first_frame.vscript";
    if (dir.empty() || !bench::writeFile(script, "frames 1\n")) {
        state.SkipWithError("cannot write the script");
        return;
    }
    const std::vector<std::string> launcher = {bench::launcherPath(), "--no-java", "--data", dir, "--script", script};
    const std::vector<std::string> bare = {BARE_SDL_WINDOW, "first-frame"};
    bench::StartRace().run(state, launcher, bare);
    bench::removeTree(dir);
}
BENCHMARK(BM_WindowFirstFrameRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

struct Idle {
    double cpuPercent = 0, wakeupsPerSecond = 0, peakMiB = 0;
    bool ok = false;
};

// Starts the program, lets it settle, then measures it for `measure`; ends it with SIGTERM
// (SDL turns that into a quit) and waits for it.
Idle measureIdle(const std::vector<std::string>& argv, std::chrono::milliseconds settle,
                 std::chrono::milliseconds measure) {
    Idle r;
    const pid_t pid = bench::startProcess(argv);
    if (pid <= 0) return r;
    std::this_thread::sleep_for(settle);
    bench::ProcessUse a, b;
    const auto t0 = std::chrono::steady_clock::now();
    const bool first = bench::readUse(pid, a);
    std::this_thread::sleep_for(measure);
    const bool second = bench::readUse(pid, b);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    kill(pid, SIGTERM);
    const bool exited = bench::waitOk(pid);
    r.ok = first && second && exited;
    r.cpuPercent = (b.cpuSeconds - a.cpuSeconds) / seconds * 100.0;
    r.wakeupsPerSecond = double(b.switches - a.switches) / seconds;
    r.peakMiB = double(b.peakKiB) / 1024.0;
    return r;
}

void BM_StillWindow(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const std::string dir = bench::makeTempDir();
    // A player past the opening story: the logo, then the main screen, left alone.
    const std::string setUp = dir + "/past_the_opening.vscript";
    if (dir.empty() || !bench::writeFile(setUp, "set story_scene int 1\n") ||
        bench::runTimed({bench::launcherPath(), "--headless", "--no-java", "--data", dir, "--script", setUp}) < 0) {
        state.SkipWithError("cannot prepare the data folder");
        return;
    }
    const std::vector<std::string> launcher = {bench::launcherPath(), "--no-java", "--data", dir};
    const std::vector<std::string> bare = {BARE_SDL_WINDOW, "idle"};
    std::vector<double> cpu, wake, peak, bareCpu, bareWake, barePeak;
    for (auto _ : state) {
        // The logo's two seconds and its half-second fade, then the main screen alone.
        const Idle ours = measureIdle(launcher, 3000ms, 2000ms);
        const Idle theirs = measureIdle(bare, 1000ms, 2000ms);
        if (!ours.ok || !theirs.ok) {
            state.SkipWithError(!ours.ok ? "the launcher failed" : "the bare SDL program failed");
            break;
        }
        cpu.push_back(ours.cpuPercent);
        wake.push_back(ours.wakeupsPerSecond);
        peak.push_back(ours.peakMiB);
        bareCpu.push_back(theirs.cpuPercent);
        bareWake.push_back(theirs.wakeupsPerSecond);
        barePeak.push_back(theirs.peakMiB);
    }
    bench::removeTree(dir);
    state.counters["cpu_pct"] = bench::median(cpu);
    state.counters["wakeups_per_s"] = bench::median(wake);
    state.counters["peak_MiB"] = bench::median(peak);
    state.counters["bare_cpu_pct"] = bench::median(bareCpu);
    state.counters["bare_wakeups_per_s"] = bench::median(bareWake);
    state.counters["bare_peak_MiB"] = bench::median(barePeak);
}
// One run each by default (the test command's smoke run pays for it); --benchmark_repetitions
// gives the medians.
BENCHMARK(BM_StillWindow)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The collection screen in a window for a while (60 s for the figure; VELUMINE_BENCH_SECONDS
// sets it, and the test command's smoke run keeps the default short): a full field, the
// player's finger sweeps it and all 30 hearts fly to the counter; back to the main screen, and
// in again a quarter of an hour later to a full field. The figure is the whole process's peak
// resident memory, without the JVM.
std::string collectionScript(int seconds) {
    std::string script = "set story_scene int 3\nset tutorial_step1 bool 1\nwait 3.2\ntap Panel_ui/btn_get\nwait 0.6\n";
    constexpr double kVisit = 4.1;  // seconds a round takes: sweep, flight, back, in again
    for (double t = 0; t < seconds; t += kVisit) {
        script += "touch down 40 240\n";
        for (int y = 240; y <= 970; y += 40)
            for (int x = 40; x <= 580; x += 60)
                script += "touch move " + std::to_string(x) + " " + std::to_string(y) + "\n";
        script += "touch up 600 1000\nwait 2.5\nkey escape\nwait 1\nclock +900\ntap Panel_ui/btn_get\nwait 0.6\n";
    }
    return script;
}

void BM_CollectionScreenPeakMemory(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const char* asked = std::getenv("VELUMINE_BENCH_SECONDS");
    const int seconds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 6;
    const std::string dir = bench::makeTempDir();
    const std::string script = dir + "/collect.vscript";
    if (dir.empty() || !bench::writeFile(script, collectionScript(seconds))) {
        state.SkipWithError("cannot write the script");
        return;
    }
    std::vector<double> peak;
    for (auto _ : state) {
        const long kib =
            bench::runPeakKiB({bench::launcherPath(), "--no-java", "--data", dir + "/data", "--script", script});
        if (kib < 0) {
            state.SkipWithError("the launcher failed");
            break;
        }
        peak.push_back(double(kib) / 1024.0);
    }
    bench::removeTree(dir);
    state.counters["seconds"] = seconds;
    state.counters["peak_MiB"] = bench::median(peak);
}
BENCHMARK(BM_CollectionScreenPeakMemory)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
