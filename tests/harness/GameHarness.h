// The game's screens driven headless: the shipped content, a fresh progress store per test.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <type_traits>

#include "ContentFolders.h"
#include "Harness.h"
#include "OssanController.h"
#include "engine/core/Scene.h"
#include "engine/platform/UserDefault.h"

namespace harness {

class GameTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        useShippedContent();
        OssanController::destroyInstance();
    }
    void TearDown() override {
        OssanController::destroyInstance();
        EngineTest::TearDown();
    }
    // The shipped content with the files of fixtures/game/<folder> found first.
    void useGameFixture(const std::string& folder) {
        std::vector<std::string> folders = contentSearchFolders();
        folders.insert(folders.begin(), fixturesDir() + "/game/" + folder);
        useContent(sourceDir(), folders);
    }
    // A copy of the shipped content (links to the shipped files) in which each file named in
    // `changes` (a path under res/, "scene/GetScene.csb") holds the given bytes, or is missing
    // for nullopt. Becomes this test's content, with the game's search folders.
    void useChangedContent(const std::map<std::string, std::optional<std::string>>& changes) {
        useContent(makeChangedContent(dataDir() + "content", changes), contentSearchFolders());
    }
    // Starts a screen as the running scene, as the launcher does, and lets its first frame run.
    void show(engine::Scene* scene) {
        director().runWithScene(scene);
        frames(1);
    }
    std::string sceneName() {
        engine::Scene* s = director().getRunningScene();
        if (!s) return "";
        return s->isTransition() ? "transition" : s->getName();
    }
    // Writes a key and flushes, as an earlier run of the game would have left it.
    template <class T, class V>
        requires std::is_same_v<T, V>
    void saveKey(const engine::SettingKey<T>& key, V v) {
        settings().set(key, v);
        settings().flush();
    }
    engine::UserDefault& settings() { return director().getUserDefault(); }
    OssanController& store() { return *OssanController::getInstance(); }
    // What a next run would read for the double or int `key`: a child process opens the store
    // file afresh, so only what reached the disk counts. Empty when absent.
    template <class T>
    std::optional<double> onDisk(const engine::SettingKey<T>& key) {
        return readInFreshProcess(dataDir() + "settings.db", key.name);
    }
    int32_t now() { return clock().now(); }
};

}  // namespace harness
