/*
 * Sets the engine's one shared director up afresh for each test and steps it by hand. SetUp()
 * resets the director, makes a temporary folder for what the test writes, and installs recorded
 * audio, a virtual clock and seeded random numbers. Time then passes only through frames(), which
 * wait() calls too, while touches go straight to the director between frames. The director owns
 * the audio and the clock; audio_ and clock_ merely point at them, so every director reset here
 * must be followed by clearing or replacing both.
 */
#include "Harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "ContentFolders.h"
#include "engine/core/NodePath.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Texture.h"
#include "engine/ui/ContentCache.h"

namespace fs = std::filesystem;

namespace harness {

std::string sourceDir() { return VELUMINE_SOURCE_DIR; }
std::string fixturesDir() { return VELUMINE_FIXTURES_DIR; }

std::optional<double> readInFreshProcess(const std::string& path, const char* key) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // Nothing of the parent's engine is used here, and _exit runs none of its destructors.
        close(fds[0]);
        engine::UserDefault store(path);
        // Two different defaults tell a stored value from an absent one, for either type.
        double value = std::nan("");
        // With nothing stored the reads give 0.5 against 1.5, then 1 against 2, so value stays
        // NaN, which the parent turns into an empty result.
        if (store.getDoubleForKey(key, 0.5) == store.getDoubleForKey(key, 1.5))
            value = store.getDoubleForKey(key, 0.0);
        else if (store.getIntegerForKey(key, 1) == store.getIntegerForKey(key, 2))
            value = store.getIntegerForKey(key, 0);
        _exit(::write(fds[1], &value, sizeof value) == sizeof value ? 0 : 1);
    }
    // The parent must drop its own write end first: if the child dies before writing, read() then
    // sees end of file instead of blocking for good.
    close(fds[1]);
    double value = 0;
    bool got = ::read(fds[0], &value, sizeof value) == sizeof value;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::isnan(value)) return std::nullopt;
    return value;
}

std::string makeChangedContent(const std::string& root,
                               const std::map<std::string, std::optional<std::string>>& changes) {
    const fs::path shipped = fs::path(sourceDir()) / "res";
    const fs::path copy = fs::path(root) / "res";
    std::error_code ec;
    // Clears what an earlier call in the same test built, since a link cannot be created over an
    // existing name.
    fs::remove_all(copy, ec);
    fs::create_directories(copy, ec);
    for (auto it = fs::recursive_directory_iterator(shipped, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path rel = fs::relative(it->path(), shipped);
        if (it->is_directory()) {
            // Folders are made for real, not linked, so a changed file written below lands in the
            // copy and not in the shipped tree.
            fs::create_directories(copy / rel);
        } else if (!changes.count(rel.generic_string())) {
            // Changed files get no link: opening one for writing would follow it and overwrite the
            // shipped file.
            fs::create_symlink(it->path(), copy / rel, ec);
        }
        EXPECT_FALSE(ec) << rel << ": " << ec.message();
    }
    // An unreadable res/ ends the loop before its first pass with the error still in ec, so it is
    // reported here.
    EXPECT_FALSE(ec) << ec.message();
    for (const auto& [rel, bytes] : changes) {
        EXPECT_TRUE(fs::exists(shipped / rel)) << "no shipped file " << rel;
        if (!bytes) continue;
        std::ofstream out(copy / rel, std::ios::binary);
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        EXPECT_TRUE(out.good()) << rel;
    }
    return root;
}

void EngineTest::SetUp() {
    engine::Director* d = engine::Director::getInstance();
    d->reset();
    log_ = std::make_unique<engine::LogCapture>(true);
    char tmpl[] = "/tmp/velumine-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    dataDir_ = made;
    // Callers append file names directly, as in dataDir() + "settings.db", so the slash has to be
    // there.
    dataDir_ += "/";
    engine::FileUtils::getInstance()->setWritablePath(dataDir_);
    useContent(fixturesDir(), {""});
    installServices(kStartTime);
}

void EngineTest::installServices(double clockSeconds) {
    engine::Director* d = engine::Director::getInstance();
    auto audio = std::make_unique<engine::RecordingAudio>();
    audio_ = audio.get();
    d->setAudio(std::move(audio));
    auto clock = std::make_unique<engine::VirtualClock>(clockSeconds);
    clock_ = clock.get();
    d->setClock(std::move(clock));
    d->setRandom(std::make_unique<engine::SeededRandom>(kSeed));
    d->setAnimationInterval(1.0 / 60.0);
    d->startAnimation();
}

void EngineTest::resetDirector() {
    // Read before the reset, which destroys the clock: after a minute of frames the new one starts
    // near kStartTime + 60, not back at kStartTime.
    double t = clock_ ? clock_->seconds() : kStartTime;
    audio_ = nullptr;
    clock_ = nullptr;
    engine::Director::getInstance()->reset();
    installServices(t);
}

void EngineTest::TearDown() {
    engine::Director::getInstance()->reset();
    engine::releaseAllContent();
    audio_ = nullptr;
    clock_ = nullptr;
    std::error_code ec;
    // Empty when mkdtemp failed in SetUp().
    if (!dataDir_.empty()) fs::remove_all(dataDir_, ec);
    log_.reset();
}

void EngineTest::useContent(const std::string& root, const std::vector<std::string>& searchFolders) {
    engine::FileUtils::getInstance()->setContentRoot(root);
    engine::FileUtils::getInstance()->setSearchPaths(searchFolders);
}

void EngineTest::useShippedContent() {
    useContent(sourceDir(), contentSearchFolders());
}

void EngineTest::frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
        // The clock moves first, so code that reads the time during a frame sees that frame's end.
        if (clock_) clock_->advance(dt);
        director().mainLoop(dt);
    }
}

void EngineTest::wait(float seconds) {
    double passed = 0.0;
    constexpr float dt = 1.f / 60.f;
    // The tolerance keeps rounding in the sum from costing an extra frame. Part frames round up:
    // 0.5 s runs 30 frames, 0.51 s runs 31.
    while (passed + 1e-6 < seconds) {
        frames(1, dt);
        passed += dt;
    }
}

void EngineTest::touchDown(float x, float y) { director().touchBegan(0, {x, y}); }
void EngineTest::touchMove(float x, float y) { director().touchMoved(0, {x, y}); }
void EngineTest::touchUp(float x, float y) { director().touchEnded(0, {x, y}); }

engine::Vec2 EngineTest::centreOf(engine::Node* node) {
    engine::Size s = node->getContentSize();
    return node->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
}

// The node only supplies the position, so a disabled button can be tapped too. No frame runs
// between down and up, or after.
void EngineTest::tap(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    engine::Vec2 c = centreOf(node);
    touchDown(c.x, c.y);
    touchUp(c.x, c.y);
}

engine::Node* EngineTest::find(const std::string& path, engine::Node* root) {
    if (!root) root = director().getRunningScene();
    return engine::findNodeByPath(root, path);
}

}  // namespace harness
