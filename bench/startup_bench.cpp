// A cold headless start as whole processes: the launcher (`velumine --headless --no-java`, a
// script of one frame: SDL, the canvas, the game's first scene with its pictures and text, one
// drawn frame, the run's end) against a separate tiny program that only starts SDL
// (bench/bare/sdl_start.cpp). Each run is a fresh process, so the library loading is in the
// figure; the two are started in turns so the machine's noise falls on both alike.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ProcessRuns.h"
#include "StartRace.h"

namespace {

void BM_ColdHeadlessStartRatio(benchmark::State& state) {
    const std::string dir = bench::makeTempDir();
    const std::string script = dir + "/first_frame.vscript";
    if (dir.empty() || !bench::writeFile(script, "frames 1\n")) {
        state.SkipWithError("cannot write the script");
        return;
    }
    const std::vector<std::string> launcher = {bench::launcherPath(), "--headless", "--no-java", "--script", script};
    const std::vector<std::string> bare = {BARE_SDL_START};
    bench::StartRace().run(state, launcher, bare);
    bench::removeTree(dir);
}
BENCHMARK(BM_ColdHeadlessStartRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
