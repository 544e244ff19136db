// Two programs started in turns, ours and a bare SDL baseline, so that machine noise hits both
// alike: each round times one start of each to its exit; the medians and the median of the
// per-round ratios go into the benchmark's counters.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ProcessRuns.h"

namespace bench {

struct StartRace {
    std::vector<double> ours, bare, ratios;  // wall seconds per round, and ours / bare

    // One round; false with `why` set when either program failed.
    bool round(const std::vector<std::string>& oursArgv, const std::vector<std::string>& bareArgv, std::string& why) {
        const double a = runTimed(oursArgv);
        const double b = runTimed(bareArgv);
        if (a < 0 || b < 0) {
            why = a < 0 ? "the launcher failed" : "the bare SDL program failed";
            return false;
        }
        ours.push_back(a);
        bare.push_back(b);
        ratios.push_back(a / b);
        return true;
    }

    // Runs a round per benchmark iteration, then reports launcher_ms, bare_sdl_ms and ratio.
    void run(benchmark::State& state, const std::vector<std::string>& oursArgv,
             const std::vector<std::string>& bareArgv) {
        std::string why;
        for (auto _ : state) {
            if (!round(oursArgv, bareArgv, why)) {
                state.SkipWithError(why.c_str());
                return;
            }
        }
        state.counters["launcher_ms"] = median(ours) * 1e3;
        state.counters["bare_sdl_ms"] = median(bare) * 1e3;
        state.counters["ratio"] = median(ratios);
    }
};

}  // namespace bench
