// Headless test harness: each test gets a fresh writable folder and settings store, a virtual
// clock, a seeded random source, recorded audio and log lines, and frame stepping and touches.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Log.h"

namespace harness {

// The source tree's shipped content and the tests' fixture folders.
std::string sourceDir();
std::string fixturesDir();

// Opens the settings store at `path` in a child process, as a next run of the game would, and
// hands back the double or int `key` holds (empty when it holds neither or the child could not tell).
std::optional<double> readInFreshProcess(const std::string& path, const char* key);

// Builds under `root` a content root whose res/ mirrors the shipped one with links, except that
// each file named in `changes` (a path under res/) holds the given bytes, or is left out for
// nullopt. Returns `root`. Fails the test when the shipped content cannot be read.
std::string makeChangedContent(const std::string& root,
                               const std::map<std::string, std::optional<std::string>>& changes);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the running scenes and everything queued, then installs fresh recorded services
    // (audio, clock at the current virtual time, seeded random). The settings store is reopened.
    void resetDirector();

    // Content root and search folders for this test (relative folders resolve against the root).
    void useContent(const std::string& root, const std::vector<std::string>& searchFolders);
    // The game's shipped content: <source>/ as root with the game's six search folders.
    void useShippedContent();

    // Runs n frames of dt seconds; the virtual wall clock advances with frame time.
    void frames(int n, float dt = 1.f / 60.f);
    // Runs 1/60 s frames until `seconds` of frame time have passed.
    void wait(float seconds);

    // Raw touches in design points.
    void touchDown(float x, float y);
    void touchMove(float x, float y);
    void touchUp(float x, float y);
    // Down and up at the centre of the node's box in world space.
    void tap(engine::Node* node);
    // The world-space centre of a node's content box.
    static engine::Vec2 centreOf(engine::Node* node);

    // Finds a node by a path "a/b/c": last name is the node's own, earlier ones are ancestors in
    // order; the topmost drawn wins among several. Searches the running scene (or `root`).
    engine::Node* find(const std::string& path, engine::Node* root = nullptr);

    std::vector<std::string> takeSounds() { return audio_->take(); }
    engine::RecordingAudio& audio() { return *audio_; }
    engine::VirtualClock& clock() { return *clock_; }
    engine::LogCapture& logs() { return *log_; }
    const std::string& dataDir() const { return dataDir_; }
    engine::Director& director() { return *engine::Director::getInstance(); }

    // Sets the virtual wall clock before anything reads it (default start: 1,700,000,000 s).
    static constexpr double kStartTime = 1700000000.0;
    static constexpr uint32_t kSeed = 12345;

private:
    void installServices(double clockSeconds);
    std::string dataDir_;
    engine::RecordingAudio* audio_ = nullptr;  // owned by the director
    engine::VirtualClock* clock_ = nullptr;    // owned by the director
    std::unique_ptr<engine::LogCapture> log_;
};

}  // namespace harness
