#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ScriptDriver.h"
#include "ScriptHost.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Log.h"

// The script driver run in slices, as the browser's animation frames run it: whatever the frame
// budget, the same frames run (only the last of each run of frames drawn), the same lines are
// printed, and a run ends as run() ends it.

namespace {

// Writes down every frame and lifecycle step; no game behind it.
class FakeHost : public desktop::ScriptHost {
public:
    bool frame(float dt, bool draw) override {
        events.push_back("frame " + std::to_string(int(dt * 1000 + 0.5f)) + (draw ? " draw" : ""));
        return true;
    }
    void enterBackground() override { events.push_back("background"); }
    void enterForeground() override { events.push_back("foreground"); }
    void endRun() override { events.push_back("end"); }
    bool pressKey(const std::string& name) override {
        events.push_back("key " + name);
        return name == "escape";
    }
    std::string knownKeys() const override { return "escape"; }
    bool callEntryPoint(const std::string&) override { return false; }
    std::vector<std::string> takeJavaCalls() override { return {}; }
    bool screenshot(const std::string& file) override {
        events.push_back("screenshot " + file);
        return true;
    }
    engine::RecordingAudio& recordedAudio() override { return audio; }
    bool hasVirtualClock() const override { return true; }
    double clockSeconds() const override { return clock; }
    void setClockSeconds(double seconds) override { clock = seconds; }

    std::vector<std::string> events;
    engine::RecordingAudio audio;
    double clock = 0;
};

struct SlicedRun {
    int status;
    int steps;
    std::vector<std::string> events;
    std::string out, err;
};

// budget 0: run() in one go.
SlicedRun play(const std::string& script, int64_t budget) {
    FakeHost host;
    engine::LogCapture log;
    std::ostringstream out, err;
    desktop::ScriptDriver driver(host, log, out, err);
    std::istringstream in(script);
    SlicedRun r{};
    if (budget == 0) {
        r.status = driver.run(in);
        r.steps = 1;
    } else {
        driver.begin(in);
        while (driver.step(budget)) {
            ++r.steps;
            host.events.push_back("|");  // where the host got control back
        }
        ++r.steps;
        r.status = driver.status();
    }
    r.events = host.events;
    r.out = out.str();
    r.err = err.str();
    return r;
}

std::vector<std::string> withoutSliceMarks(std::vector<std::string> events) {
    std::erase(events, std::string("|"));
    return events;
}

TEST(ScriptSlices, EveryBudgetRunsTheSameFramesAndLines) {
    const std::string script =
        "frames 3\n"
        "print scene\n"  // no scene: "scene = none"
        "screenshot a.png\n"
        "wait 0.05\n"  // three frames of 1/60 s
        "frames 1 0.5\n"
        "key escape\n"
        "background\n"
        "foreground\n"
        "frames 2\n";
    const SlicedRun whole = play(script, 0);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::vector<std::string> expected = {
        "frame 17", "frame 17", "frame 17 draw", "screenshot a.png", "frame 17", "frame 17", "frame 17 draw",
        "frame 500 draw", "key escape", "background", "foreground", "frame 17", "frame 17 draw", "end"};
    EXPECT_EQ(whole.events, expected);
    EXPECT_EQ(whole.out, "scene = none\n");

    for (int64_t budget : {1, 2, 5, 1000}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        const SlicedRun sliced = play(script, budget);
        EXPECT_EQ(sliced.status, 0) << sliced.err;
        EXPECT_EQ(withoutSliceMarks(sliced.events), expected);
        EXPECT_EQ(sliced.out, whole.out);
        // No slice runs more frames than its budget.
        int64_t inSlice = 0;
        for (const auto& e : sliced.events) {
            if (e == "|") {
                inSlice = 0;
            } else if (e.rfind("frame", 0) == 0) {
                EXPECT_LE(++inSlice, budget);
            }
        }
    }
    EXPECT_GT(play(script, 1).steps, 9);  // one frame each: the run was really cut up
}

TEST(ScriptSlices, ABadLineEndsTheRunWhereverTheSlicesFall) {
    const std::string script = "frames 4\nkey f11\nframes 1\n";
    for (int64_t budget : {0, 1, 3}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        const SlicedRun r = play(script, budget);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "error: line 2: key: unknown key 'f11' (escape)\n");
        // Nothing after the bad line, and no background step: a failed run is no finished one.
        const std::vector<std::string> expected = {"frame 17", "frame 17", "frame 17", "frame 17 draw", "key f11"};
        EXPECT_EQ(withoutSliceMarks(r.events), expected);
    }
}

TEST(ScriptSlices, QuitEndsTheRunAndASecondScriptRunsAfresh) {
    FakeHost host;
    engine::LogCapture log;
    std::ostringstream out, err;
    desktop::ScriptDriver driver(host, log, out, err);
    std::istringstream first("frames 1\nquit\nframes 5\n");
    driver.begin(first);
    while (driver.step(1)) {
    }
    EXPECT_EQ(driver.status(), 0);
    EXPECT_TRUE(driver.quitRequested());
    std::istringstream second("frames 2\n");
    driver.begin(second);
    while (driver.step(1)) {
    }
    EXPECT_EQ(driver.status(), 0);
    EXPECT_FALSE(driver.quitRequested());
    const std::vector<std::string> expected = {"frame 17 draw", "end", "frame 17", "frame 17 draw", "end"};
    EXPECT_EQ(host.events, expected);
}

}  // namespace
