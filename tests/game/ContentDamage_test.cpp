// Each kind of content file (scene file, story data, picture, sound, sparkle) damaged each way
// (missing, empty, cut in half, one byte flipped), and the game played through a short tour: the
// first start's prologue, the main screen with the sparkle running, the collection screen and
// back. Nothing may crash or hang (the sanitizer build runs this too), and every screen on the
// way can still be left. Sounds are decoded (SDL_mixer on its silent device) and frames drawn in
// software, so damaged sounds and pictures are really read.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "GameHarness.h"
#include "GameScene.h"
#include "LogoScene.h"
#include "Ossan.h"
#include "SettingsKeys.h"
#include "StoryScene.h"
#include "engine/platform/Audio.h"
#include "engine/render/Canvas.h"
#include "engine/render/ParticleSystem.h"
#include "engine/core/View.h"
#include "engine/ui/Button.h"

namespace {

enum class Damage { Missing, Empty, Cut, Flipped };

struct DamageCase {
    const char* file;  // under res/
    Damage damage;
};

const char* damageName(Damage d) {
    switch (d) {
    case Damage::Missing: return "missing";
    case Damage::Empty: return "empty";
    case Damage::Cut: return "cut";
    case Damage::Flipped: return "flipped";
    }
    return "";
}

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.file << " " << damageName(c.damage); }

std::string shipped(const std::string& file) {
    std::ifstream in(harness::sourceDir() + "/res/" + file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The damaged bytes, or nullopt for a missing file.
std::optional<std::string> damaged(const DamageCase& c) {
    std::string bytes = shipped(c.file);
    switch (c.damage) {
    case Damage::Missing: return std::nullopt;
    case Damage::Empty: return std::string();
    case Damage::Cut: return bytes.substr(0, bytes.size() / 2);
    case Damage::Flipped: bytes[bytes.size() / 2] = static_cast<char>(~bytes[bytes.size() / 2]); return bytes;
    }
    return bytes;
}

class ContentDamage : public harness::GameTest, public testing::WithParamInterface<DamageCase> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto mixer = engine::createMixerAudio();
        ASSERT_NE(mixer, nullptr);
        director().setAudio(std::move(mixer));
        canvas_ = engine::Canvas::createHeadless({160.f, 284.f});
        ASSERT_NE(canvas_, nullptr);
        auto view = std::make_unique<engine::View>("test", engine::Size{160.f, 284.f});
        view->setDesignResolutionSize(640.f, 1136.f, engine::ResolutionPolicy::ShowAll);
        director().setOpenGLView(std::move(view));
    }
    void TearDown() override {
        director().setRenderer(nullptr);
        GameTest::TearDown();
        canvas_.reset();
    }

    // One frame of `dt`, drawn.
    void drawnFrame(float dt = 1.f / 60.f) {
        director().setRenderer(&canvas_->renderer());
        canvas_->beginFrame(*director().getOpenGLView());
        frames(1, dt);
        canvas_->endFrame();
        director().setRenderer(nullptr);
    }
    // Frames of `dt` until `done` holds, at most `seconds` of frame time; `each` runs before every
    // frame. Every tenth frame is drawn.
    bool playUntil(const std::function<bool()>& done, float seconds, float dt = 1.f / 60.f,
                   const std::function<void()>& each = nullptr) {
        int n = 0;
        for (float t = 0.f; t < seconds; t += dt) {
            if (done()) return true;
            if (each) each();
            if (++n % 10 == 0) drawnFrame(dt);
            else frames(1, dt);
        }
        return done();
    }
    bool on(const char* screen) { return sceneName() == screen; }
    void tapAt(float x, float y) {
        touchDown(x, y);
        touchUp(x, y);
    }
    // A button that can take a tap, or null (missing, or with no box to tap).
    engine::Button* button(const char* path) {
        auto* b = dynamic_cast<engine::Button*>(find(path));
        if (!b || b->getContentSize().width <= 0.f || b->getContentSize().height <= 0.f) return nullptr;
        return b;
    }
    // Taps `path` where there is such a button, else a spot where no heart can be.
    void tapOrAnywhere(const char* path) {
        if (engine::Button* b = button(path)) tap(b);
        else tapAt(320.f, 150.f);
    }

    std::unique_ptr<engine::Canvas> canvas_;
};

TEST_P(ContentDamage, TheTourGoesOnAndEveryScreenCanBeLeft) {
    useChangedContent({{GetParam().file, damaged(GetParam())}});

    // A first start: the logo routes to the prologue.
    show(LogoScene::createScene());
    ASSERT_TRUE(playUntil([&] { return on("StoryScene"); }, 5.f));

    // The prologue, page by page, at frames long enough for one character each.
    ASSERT_TRUE(playUntil([&] { return on("GameScene"); }, 200.f, 0.1f, [&] {
        auto* b = dynamic_cast<engine::Button*>(find("Panel_ui/btn"));
        if (!b || b->isTouchEnabled()) tapOrAnywhere("Panel_ui/btn");
    })) << "the story reader could not be left";

    // The main screen: hearts spent, and the sparkle started as the bonus starts it.
    store().money = 3.0;
    for (int i = 0; i < 3; ++i) {
        if (engine::Button* b = button("Panel_ui/btn_story")) tap(b);
        drawnFrame();
    }
    EXPECT_EQ(store().nowExp, 9);
    if (auto* sparkle = dynamic_cast<engine::ParticleSystem*>(find("particle"))) sparkle->resetSystem();
    playUntil([] { return false; }, 1.f);
    engine::Button* get = button("Panel_ui/btn_get");
    ASSERT_NE(get, nullptr);
    tap(get);
    ASSERT_TRUE(playUntil([&] { return on("GetScene"); }, 2.f));

    // The collection screen: hearts come, and one tapped is collected.
    playUntil([] { return false; }, 7.f);
    if (find("Panel_user")) {
        ASSERT_GT(store().ossanCount, 0);
        const engine::Vec2 p = store().getOssan(0)->getPosition();
        tapAt(p.x, p.y + 30.f);
        playUntil([] { return false; }, 1.5f);
        EXPECT_GE(store().money, 1.0);  // hearts lying on top of each other are all taken
    } else {
        EXPECT_EQ(store().ossanCount, 0);
    }
    tapOrAnywhere("Panel_ui/btn_return");
    EXPECT_TRUE(playUntil([&] { return on("GameScene"); }, 2.f)) << "the collection screen could not be left";
}

std::vector<DamageCase> sample() {
    std::vector<DamageCase> cases;
    for (const char* file : {"scene/StoryScene.csb", "scene/GetScene.csb", "json/story.json", "btn_next.png",
                             "heart.png", "sound/on.mp3", "kirakira.plist"})
        for (Damage d : {Damage::Missing, Damage::Empty, Damage::Cut, Damage::Flipped}) cases.push_back({file, d});
    return cases;
}

// Every shipped layout damaged each way: its built-in copy stands in, with one log line each time
// it is read, and the whole game is played by widget names alone: the review dialog answered, a
// page read, the history and the collection screens left, the ending titles shown, and the story
// restarted from the ending.
class LayoutDamage : public ContentDamage {
protected:
    // Taps the button at `path`, which must be there with a box to tap.
    void tapNamed(const char* path) {
        engine::Button* b = button(path);
        ASSERT_NE(b, nullptr) << path << " is missing";
        tap(b);
    }
    // Reads the story reader's scene through by its go-on button.
    bool readThrough(const char* next) {
        return playUntil([&] { return on(next); }, 300.f, 0.1f, [&] {
            auto* b = dynamic_cast<engine::Button*>(find("Panel_ui/btn"));
            if (b && b->isTouchEnabled()) tap(b);
        });
    }
};

TEST_P(LayoutDamage, ItsBuiltInCopyStandsInAndEveryScreenIsLeftByName) {
    const std::string name = std::filesystem::path(GetParam().file).filename().string();
    useChangedContent({{GetParam().file, damaged(GetParam())}});
    logs().take();
    saveKey(keys::kStoryScene, 1);
    saveKey(keys::kNowExp, 36);
    saveKey(keys::kReviewCount, 5);
    saveKey(keys::kMoney, 5.0);

    show(LogoScene::createScene());
    ASSERT_TRUE(playUntil([&] { return on("GameScene"); }, 5.f));
    ASSERT_TRUE(playUntil([&] { return find("btn_no") != nullptr; }, 1.f)) << "no review dialog";
    tapNamed("btn_no");
    ASSERT_TRUE(playUntil([&] { return find("btn_no") == nullptr; }, 2.f)) << "the dialog stays";
    tapNamed("Panel_ui/btn_story");
    tapNamed("Panel_ui/btn_story");  // 42: the first page
    drawnFrame();
    ASSERT_EQ(store().nowExp, 42);
    tapNamed("TextLayer/btn_next");
    EXPECT_EQ(find("TextLayer"), nullptr);

    tapNamed("Panel_ui/btn_history");
    ASSERT_TRUE(playUntil([&] { return on("HistoryScene"); }, 2.f));
    tapNamed("Panel_ui/btn_return");
    ASSERT_TRUE(playUntil([&] { return on("GameScene"); }, 2.f)) << "the history could not be left";
    tapNamed("Panel_ui/btn_get");
    ASSERT_TRUE(playUntil([&] { return on("GetScene"); }, 2.f));
    tapNamed("Panel_ui/btn_return");
    ASSERT_TRUE(playUntil([&] { return on("GameScene"); }, 2.f)) << "the collection could not be left";

    // The last scene, with the ending titles, then the ending's restart.
    saveKey(keys::kStoryScene, 13);
    director().replaceScene(StoryScene::createScene(), 0.f);
    ASSERT_TRUE(readThrough("GameScene")) << "the last scene could not be read";
    EXPECT_EQ(settings().get(keys::kStoryScene), 14);
    tapNamed("OsimaiLayer/btn_restart");
    ASSERT_TRUE(playUntil([&] { return on("StoryScene"); }, 2.f));
    EXPECT_EQ(settings().get(keys::kStoryScene), 0);
    ASSERT_TRUE(readThrough("GameScene")) << "the prologue could not be read";

    EXPECT_FALSE(logs().contains("ending titles missing"));
    // Each read of the damaged file said so in one line, and nothing else about it.
    int standIns = 0;
    for (const std::string& line : logs().take()) {
        if (line.find("\"" + name + "\"") == std::string::npos) continue;
        EXPECT_NE(line.find("its built-in copy is used"), std::string::npos) << line;
        ++standIns;
    }
    EXPECT_GT(standIns, 0);
}

std::vector<DamageCase> everyLayout() {
    std::vector<DamageCase> cases;
    for (const char* file : {"scene/LogoScene.csb", "scene/GameScene.csb", "scene/GetScene.csb",
                             "scene/StoryScene.csb", "scene/HistoryScene.csb", "layer/TextLayer.csb",
                             "layer/OsimaiLayer.csb", "layer/EndingLayer.csb", "layer/MsgboxLayer.csb"})
        for (Damage d : {Damage::Missing, Damage::Empty, Damage::Cut, Damage::Flipped}) cases.push_back({file, d});
    return cases;
}

std::string caseName(const testing::TestParamInfo<DamageCase>& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (c == '/' || c == '.') c = '_';
    return name + "_" + damageName(info.param.damage);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, LayoutDamage, testing::ValuesIn(everyLayout()), caseName);

INSTANTIATE_TEST_SUITE_P(Sample, ContentDamage, testing::ValuesIn(sample()), caseName);

}  // namespace
