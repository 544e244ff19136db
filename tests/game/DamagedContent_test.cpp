// Damaged and missing content leaves a playable game.
//
// First, screens with a damaged or missing content file stay playable: a missing picture does not
// take a button's or a heart's tap box with it, and a screen whose layout is broken can still be
// left.
//
// Then each kind of content file (scene file, story data, picture, sound, sparkle) damaged each way
// (missing, empty, cut in half, one byte flipped), and the game played through a short tour: the
// first start's prologue, the main screen with the sparkle running, the collection screen and
// back. Nothing may crash or hang (the sanitizer build runs this too), and every screen on the
// way can still be left. Sounds are decoded (SDL_mixer on its silent device) and frames drawn in
// software, so damaged sounds and pictures are really read.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "GameScene.h"
#include "GetScene.h"
#include "LogoScene.h"
#include "Ossan.h"
#include "SettingsKeys.h"
#include "StoryScene.h"
#include "engine/core/View.h"
#include "engine/platform/Audio.h"
#include "engine/render/Canvas.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

// A layout that reads well and holds none of its screen's widgets: what a missing or damaged
// shipped layout can no longer give, since those give way to their built-in copies.
const std::string kBareLayout = R"({"version": 1, "root": {"type": "Node", "name": "bare"}})";

class DamagedContentTest : public harness::GameTest {
protected:
    // Runs frames of `dt` until `done` holds or `seconds` of frame time have passed.
    bool runUntil(const std::function<bool()>& done, float seconds, float dt = 1.f / 60.f) {
        for (float t = 0.f; t < seconds; t += dt) {
            if (done()) return true;
            frames(1, dt);
        }
        return done();
    }
    // Where no heart can be.
    void tapScreen() {
        touchDown(320.f, 150.f);
        touchUp(320.f, 150.f);
    }
    // The collection screen, opened with the last spawn `ago` seconds back and no tutorial.
    void openCollection(int ago) {
        saveKey(keys::kTutorialStep2, true);
        saveKey(keys::kOssanCreate, static_cast<int32_t>(now() - ago));
        show(GetScene::createScene());
    }
};

// Each key picture missing in turn: the button (or the heart) it draws still takes the tap
// that moves the game on.
class MissingPicture;
struct PictureCase {
    const char* picture;  // under res/
    std::function<void(MissingPicture&)> play;  // opens a screen and taps the widget; checks the result
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.picture; }

class MissingPicture : public DamagedContentTest, public testing::WithParamInterface<PictureCase> {
public:
    using DamagedContentTest::find;
    using DamagedContentTest::frames;
    using DamagedContentTest::openCollection;
    using DamagedContentTest::runUntil;
    using DamagedContentTest::sceneName;
    using DamagedContentTest::saveKey;
    using DamagedContentTest::show;
    using DamagedContentTest::store;
    using DamagedContentTest::tap;
    using DamagedContentTest::touchDown;
    using DamagedContentTest::touchUp;
    using DamagedContentTest::wait;
};

TEST_P(MissingPicture, StillTakesTheTapThatMovesTheGameOn) {
    const PictureCase& c = GetParam();
    useChangedContent({{c.picture, std::nullopt}});
    c.play(*this);
}

engine::Button* button(MissingPicture& t, const char* path) {
    auto* b = dynamic_cast<engine::Button*>(t.find(path));
    EXPECT_NE(b, nullptr) << path;
    if (b) {
        EXPECT_EQ(b->getNormalTexture(), nullptr) << path;
        EXPECT_GT(b->getContentSize().width, 0.f) << path;
    }
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    KeyPictures, MissingPicture,
    testing::Values(
        PictureCase{"btn_next.png",
                    [](MissingPicture& t) {
                        t.show(StoryScene::createScene());  // the prologue
                        engine::Button* b = button(t, "Panel_ui/btn");
                        ASSERT_NE(b, nullptr);
                        ASSERT_TRUE(t.runUntil([b] { return b->isTouchEnabled(); }, 10.f, 0.1f));
                        t.tap(b);
                        EXPECT_FALSE(b->isTouchEnabled());  // the tap went on to page 2
                    }},
        PictureCase{"btn_story.png",
                    [](MissingPicture& t) {
                        t.saveKey(keys::kStoryScene, static_cast<int32_t>(1));
                        t.show(GameScene::createScene());
                        t.store().money = 2.0;
                        engine::Button* b = button(t, "Panel_ui/btn_story");
                        ASSERT_NE(b, nullptr);
                        t.tap(b);
                        EXPECT_EQ(t.store().nowExp, 3);
                        EXPECT_EQ(t.store().money, 1.0);
                    }},
        PictureCase{"btn_get.png",
                    [](MissingPicture& t) {
                        t.saveKey(keys::kStoryScene, static_cast<int32_t>(1));
                        t.show(GameScene::createScene());
                        t.tap(button(t, "Panel_ui/btn_get"));
                        t.wait(0.6f);
                        EXPECT_EQ(t.sceneName(), "GetScene");
                    }},
        PictureCase{"btn_return.png",
                    [](MissingPicture& t) {
                        t.openCollection(0);
                        t.tap(button(t, "Panel_ui/btn_return"));
                        t.wait(0.6f);
                        EXPECT_EQ(t.sceneName(), "GameScene");
                    }},
        PictureCase{"heart.png",
                    [](MissingPicture& t) {
                        t.openCollection(30);  // six hearts owed
                        ASSERT_EQ(t.store().ossanCount, 6);
                        Ossan* heart = t.store().getOssan(0);
                        EXPECT_EQ(heart->getTexture(), nullptr);
                        EXPECT_EQ(heart->getContentSize(), Ossan::kPictureSize);
                        const engine::Vec2 p = heart->getPosition();
                        t.touchDown(p.x, p.y + 40.f);
                        t.touchUp(p.x, p.y + 40.f);
                        t.wait(1.2f);
                        EXPECT_EQ(t.store().money, 1.0);
                    }}),
    [](const testing::TestParamInfo<PictureCase>& info) {
        std::string name = info.param.picture;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

TEST_F(DamagedContentTest, AMissingHeartPictureIsNamedOnceHoweverManyHeartsUseIt) {
    useChangedContent({{"heart.png", std::nullopt}});
    logs().take();
    openCollection(150);  // a full screen of 30 hearts
    ASSERT_EQ(store().ossanCount, 30);
    const auto lines = logs().take();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l == "texture: image \"heart.png\" not found"; }),
              1)
        << testing::PrintToString(lines);
}

// A collection screen without its heart panel makes no heart (nothing would hold it) and can be
// left: by its return button where there is one, by a tap anywhere where the layout is gone.
TEST_F(DamagedContentTest, CollectionScreenWithoutItsHeartPanelMakesNoHeartsAndCanBeLeft) {
    struct Case {
        const char* what;
        bool hasReturnButton;  // the layout is there, only without Panel_user
    } cases[] = {{"layout without Panel_user", true}, {"layout with nothing in it", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDirector();
        OssanController::destroyInstance();
        if (c.hasReturnButton) useGameFixture("no_heart_panel");
        else useChangedContent({{"scene/GetScene.csb", kBareLayout}});
        openCollection(60);  // twelve hearts owed
        EXPECT_EQ(store().ossanCount, 0);
        wait(7.f);  // past a spawn time
        EXPECT_EQ(store().ossanCount, 0);
        touchDown(100.f, 500.f);  // where a heart could have been
        touchUp(100.f, 500.f);
        frames(2);
        if (c.hasReturnButton) {
            EXPECT_EQ(sceneName(), "GetScene");
            tap(find("Panel_ui/btn_return"));
        }
        wait(0.6f);
        EXPECT_EQ(sceneName(), "GameScene");
        EXPECT_EQ(store().money, 0.0);
    }
}

// Without its return button the collection screen still collects: a tap or a drag over hearts
// takes them, and only a tap away from them goes back.
TEST_F(DamagedContentTest, CollectionScreenWithoutItsReturnButtonGoesBackWithATapAwayFromTheHearts) {
    useGameFixture("no_return_button");
    openCollection(10);  // two hearts owed
    ASSERT_EQ(store().ossanCount, 2);
    store().getOssan(0)->setPosition(150.f, 500.f);
    store().getOssan(1)->setPosition(450.f, 500.f);
    touchDown(150.f, 530.f);  // a tap on a heart
    touchUp(150.f, 530.f);
    touchDown(300.f, 150.f);  // a drag from empty space across the other heart
    touchMove(450.f, 530.f);
    touchUp(300.f, 150.f);
    wait(1.3f);
    EXPECT_EQ(sceneName(), "GetScene");
    EXPECT_EQ(store().money, 2.0);
    tapScreen();
    wait(0.6f);
    EXPECT_EQ(sceneName(), "GameScene");
    EXPECT_EQ(settings().get(keys::kMoney), 2.0);
}

TEST_F(DamagedContentTest, StoryReaderWithoutAButtonToTapGoesOnWithATapAnywhere) {
    const std::string story =
        R"([{"scene_no": 0, "no": 1, "msg": "一二"}, {"scene_no": 0, "no": 2, "msg": "三"}])";
    for (bool layoutMissing : {true, false}) {
        SCOPED_TRACE(layoutMissing ? "layout with nothing in it" : "a go-on button with neither size nor picture");
        resetDirector();
        settings().set(keys::kStoryScene, 0);
        if (layoutMissing) {
            useChangedContent({{"scene/StoryScene.csb", kBareLayout}, {"json/story.json", story}});
        } else {
            useChangedContent({{"json/story.json", story}});
            useContent(harness::fixturesDir() + "/game/boxless_button",
                       {".", dataDir() + "content/res", dataDir() + "content/res/scene",
                        dataDir() + "content/res/layer", dataDir() + "content/res/json"});
        }
        logs().take();
        show(StoryScene::createScene());
        EXPECT_TRUE(logs().contains("a tap anywhere goes on"));
        tapScreen();  // during the intro: nothing
        frames(1);
        wait(1.0f);
        tapScreen();  // during the reveal: nothing
        EXPECT_EQ(settings().get(keys::kStoryScene), 0);
        for (int page = 0; page < 2; ++page) {
            wait(0.5f);
            tapScreen();
        }
        EXPECT_EQ(settings().get(keys::kStoryScene), 1);
        wait(0.6f);
        EXPECT_EQ(sceneName(), "GameScene");
    }
}

}  // namespace

// --- every content file damaged every way, and a short tour ---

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

std::vector<DamageCase> sample() {
    std::vector<DamageCase> cases;
    for (const char* file : {"scene/StoryScene.csb", "scene/GetScene.csb", "json/story.json", "btn_next.png",
                             "heart.png", "sound/on.mp3", "kirakira.plist"})
        for (Damage d : {Damage::Missing, Damage::Empty, Damage::Cut, Damage::Flipped}) cases.push_back({file, d});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sample, ContentDamage, testing::ValuesIn(sample()), caseName);
INSTANTIATE_TEST_SUITE_P(EveryLayout, LayoutDamage, testing::ValuesIn(everyLayout()), caseName);

}  // namespace
