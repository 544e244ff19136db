// The game's own hot paths: a frame of the collection screen with 30 hearts in flight (update
// alone, and update with the software draw), and creating the main screen (data load, parse and
// scene file): warm, against only reading the same files' bytes; cold (nothing kept from an
// earlier screen), against decoding its pictures and parsing its files with the same libraries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "ContentFolders.h"
#include "GameScene.h"
#include "GetScene.h"
#include "Ossan.h"
#include "OssanController.h"
#include "engine/core/Director.h"
#include "engine/core/DrawList.h"
#include "engine/core/View.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/render/Canvas.h"
#include "engine/render/Label.h"
#include "engine/render/TextCache.h"
#include "engine/render/Texture.h"
#include "engine/ui/ContentCache.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <vector>

namespace {

using namespace engine;

// A headless game world like the launcher's: shipped content, a fresh data folder, recorded
// audio, a virtual clock and a seeded random source.
struct World {
    World() {
        char tmpl[] = "/tmp/velumine-bench-XXXXXX";
        data = mkdtemp(tmpl);
        FileUtils* files = FileUtils::getInstance();
        files->setContentRoot(VELUMINE_SOURCE_DIR);
        files->setSearchPaths(contentSearchFolders());
        files->setWritablePath(data);
        restart();
    }
    // Ends every scene and installs fresh services (reset drops the old ones).
    void restart() {
        Director* d = Director::getInstance();
        Renderer* renderer = d->getRenderer();
        // Far enough on that a full field is credited again on entry. Read before reset(), which
        // frees the clock.
        const double start = clock ? clock->seconds() + 1000.0 : 1700000000.0;
        clock = nullptr;
        d->reset();
        d->setRenderer(renderer);
        d->setAudio(std::make_unique<RecordingAudio>());
        auto c = std::make_unique<VirtualClock>(start);
        clock = c.get();
        d->setClock(std::move(c));
        d->setRandom(std::make_unique<SeededRandom>(7));
        OssanController::destroyInstance();
    }
    ~World() {
        Director::getInstance()->setRenderer(nullptr);
        Director::getInstance()->reset();
        OssanController::destroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    void frame(float dt = 1.f / 60.f) {
        clock->advance(dt);
        Director::getInstance()->mainLoop(dt);
    }
    std::string data;
    VirtualClock* clock = nullptr;
    LogCapture quiet{true};
};

// Opens the collection screen with a full field and sends all 30 hearts on their way.
void launchThirtyHearts(World& w) {
    Director* d = Director::getInstance();
    d->runWithScene(GetScene::createScene());
    w.frame();
    OssanController* store = OssanController::getInstance();
    for (int i = 0; i < OssanController::kSlots; ++i)
        if (Ossan* h = store->getOssan(i)) store->checkTouch(int(h->getPosition().x), int(h->getPosition().y) + 5);
    for (int i = 0; i < OssanController::kSlots; ++i) w.frame();  // one take-off per frame
}

// Hearts of the field now flying (the benchmark reports it, so a broken set-up shows).
int flying() {
    int n = 0;
    OssanController* store = OssanController::getInstance();
    for (int i = 0; i < OssanController::kSlots; ++i)
        if (Ossan* h = store->getOssan(i)) n += h->status == Ossan::kFlying ? 1 : 0;
    return n;
}

// Each iteration stages a field of 30 hearts taking off (not timed), then times the 60 frames of
// their flight. The "per_frame" counter is the figure to read.
void runFlights(benchmark::State& state, World& w) {
    constexpr int kFrames = 60;
    int flyingAtStart = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.restart();
        launchThirtyHearts(w);
        flyingAtStart = flying();
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i) w.frame();
    }
    state.counters["flying"] = flyingAtStart;
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CollectionFrame_Update(benchmark::State& state) {
    World w;
    runFlights(state, w);
}
BENCHMARK(BM_CollectionFrame_Update)->Unit(benchmark::kMillisecond);

void BM_CollectionFrame_UpdateAndDraw(benchmark::State& state) {
    World w;
    auto canvas = Canvas::createHeadless({640.f, 1136.f});
    View view("bench", {640.f, 1136.f});
    view.setDesignResolutionSize(640.f, 1136.f, ResolutionPolicy::ShowAll);
    Director* d = Director::getInstance();
    d->setRenderer(&canvas->renderer());
    d->setBeforeDraw([&] { canvas->beginFrame(view); });
    d->setAfterDraw([&] { canvas->endFrame(); });
    runFlights(state, w);
    d->setBeforeDraw(nullptr);
    d->setAfterDraw(nullptr);
}
BENCHMARK(BM_CollectionFrame_UpdateAndDraw)->Unit(benchmark::kMillisecond);

void BM_CreateMainScreen(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        Scene* s = GameScene::createScene();
        benchmark::DoNotOptimize(s);
        AutoreleasePool::drain();
    }
}
BENCHMARK(BM_CreateMainScreen)->Unit(benchmark::kMicrosecond);

// The baseline: only the bytes of the files the main screen reads when it is created.
void BM_ReadMainScreenFiles(benchmark::State& state) {
    World w;
    FileUtils* files = FileUtils::getInstance();
    for (auto _ : state) {
        for (const char* name : {"story.json", "subtitle.json", "GameScene.csb", "kirakira.plist"})
            benchmark::DoNotOptimize(files->getStringFromFile(name));
    }
}
BENCHMARK(BM_ReadMainScreenFiles)->Unit(benchmark::kMicrosecond);

void readMainScreenFiles() {
    FileUtils* files = FileUtils::getInstance();
    for (const char* name : {"story.json", "subtitle.json", "GameScene.csb", "kirakira.plist"})
        benchmark::DoNotOptimize(files->getStringFromFile(name));
}

// The same four files read with nothing but open, fstat, read and close.
std::size_t readWithPosix(const std::vector<std::string>& paths) {
    std::size_t total = 0;
    std::string buf;
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            buf.resize(std::size_t(st.st_size));
            std::size_t got = 0;
            ssize_t n = 0;
            while (got < buf.size() && (n = ::read(fd, buf.data() + got, buf.size() - got)) > 0) got += std::size_t(n);
            total += got;
            benchmark::DoNotOptimize(buf.data());
        }
        ::close(fd);
    }
    return total;
}

// Warm (the screen was shown before) against reading its four files with plain POSIX reads, and
// with the engine's own reads, in turns so noise hits all alike. Two figures against POSIX:
// "engine_read_ratio", the engine's reads of the same files by name, and "create_ratio", the
// whole warm creation.
void BM_MainScreenRatio(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    World w;
    AutoreleasePool::drain();
    GameScene::createScene();  // once before: what a second visit finds
    AutoreleasePool::drain();
    std::vector<std::string> paths;
    for (const char* name : {"story.json", "subtitle.json", "GameScene.csb", "kirakira.plist"})
        paths.push_back(FileUtils::getInstance()->fullPathForFilename(name));
    double createSeconds = 0, readSeconds = 0, posixSeconds = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        benchmark::DoNotOptimize(GameScene::createScene());
        AutoreleasePool::drain();
        auto t1 = clock::now();
        readMainScreenFiles();
        auto t2 = clock::now();
        benchmark::DoNotOptimize(readWithPosix(paths));
        auto t3 = clock::now();
        createSeconds += std::chrono::duration<double>(t1 - t0).count();
        readSeconds += std::chrono::duration<double>(t2 - t1).count();
        posixSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    const double n = double(state.iterations());
    state.counters["create_us"] = createSeconds / n * 1e6;
    state.counters["engine_read_us"] = readSeconds / n * 1e6;
    state.counters["posix_read_us"] = posixSeconds / n * 1e6;
    state.counters["engine_read_ratio"] = posixSeconds > 0 ? readSeconds / posixSeconds : 0;
    state.counters["create_ratio"] = posixSeconds > 0 ? createSeconds / posixSeconds : 0;
}
BENCHMARK(BM_MainScreenRatio)->Unit(benchmark::kMicrosecond);

// What the first showing cannot avoid: every picture it shows decoded with SDL2_image, its data
// and layout files parsed with nlohmann-json, the sparkle's description with pugixml.
void decodeAndParseMainScreenFiles(const std::vector<std::string>& pictures) {
    FileUtils* files = FileUtils::getInstance();
    for (const std::string& p : pictures) {
        std::vector<uint8_t> bytes, rgba;
        int width = 0, height = 0;
        files->getDataFromFile(p, bytes);
        decodeImage(bytes, width, height, rgba);
        benchmark::DoNotOptimize(rgba.data());
    }
    for (const char* name : {"story.json", "subtitle.json", "GameScene.csb"})
        benchmark::DoNotOptimize(nlohmann::json::parse(files->getStringFromFile(name)));
    std::string plist = files->getStringFromFile("kirakira.plist");
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(plist.data(), plist.size()));
}

// Cold (every cache emptied first) against decoding and parsing alone, in turns.
void BM_MainScreenFirstTimeRatio(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    World w;
    releaseAllContent();
    GameScene::createScene();
    AutoreleasePool::drain();
    // The pictures the screen shows: those the first showing put in the cache.
    std::vector<std::string> pictures;
    for (const char* name : {"arrow_down.png", "bar_bg.png", "bar_fill.png", "bg_main.png",
                                    "bonus_cooldown.png", "bonus_normal.png", "bonus_running.png", "btn_get.png",
                                    "btn_get_disabled.png", "btn_get_pressed.png", "btn_history.png",
                                    "btn_history_disabled.png", "btn_history_pressed.png", "btn_story.png",
                                    "btn_story_disabled.png", "btn_story_pressed.png", "btn_tweet.png",
                                    "btn_tweet_disabled.png", "btn_tweet_pressed.png", "spark.png", "story_1.png"})
        pictures.push_back(name);
    const std::size_t cached = TextureCache::getInstance()->size();
    double createSeconds = 0, aloneSeconds = 0;
    for (auto _ : state) {
        releaseAllContent();
        auto t0 = clock::now();
        benchmark::DoNotOptimize(GameScene::createScene());
        AutoreleasePool::drain();
        auto t1 = clock::now();
        decodeAndParseMainScreenFiles(pictures);
        auto t2 = clock::now();
        createSeconds += std::chrono::duration<double>(t1 - t0).count();
        aloneSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["pictures"] = double(cached);  // should match the list above
    state.counters["create_us"] = createSeconds / n * 1e6;
    state.counters["alone_us"] = aloneSeconds / n * 1e6;
    state.counters["ratio"] = aloneSeconds > 0 ? createSeconds / aloneSeconds : 0;
}
BENCHMARK(BM_MainScreenFirstTimeRatio)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The pages of story scene 2 as the story reader types them: the message text of 30 points in
// its 536-point box, its line breaks those of the whole page, one more character a step, each
// step drawn on a 640 x 1136 software canvas. Per character, the longest page against the
// median of the others, in turns; a reveal that costs more per character on a longer page grows
// with the page, not with the character. The whole frame is mostly the canvas cleared and the
// text shown so far blended onto it, which grows with the text as any drawing of it does; the
// update_ counters time the text picture's own update alone, which should not grow.
std::vector<std::string> scenePages(int scene) {
    std::vector<std::string> pages;
    const nlohmann::json story =
        nlohmann::json::parse(FileUtils::getInstance()->getStringFromFile("story.json"), nullptr, false);
    if (!story.is_array()) return pages;
    for (const auto& r : story)
        if (r.value("scene_no", -1) == scene) pages.push_back(r.value("msg", std::string()));
    return pages;
}

std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The story reader's message label, about to type `page` out.
Label* typist(const std::string& page) {
    Label* label = Label::create("", 30.f);
    label->setDimensions({536.f, 340.f});
    label->setAlignment(TextHAlign::Left, TextVAlign::Top);
    label->setTextColor({88, 44, 74, 255});
    label->setLineBreaksOf(page);
    label->setPosition(320.f, 636.f);
    return label;
}

// Calls `step` with each longer start of `page`, one more character each; seconds per character.
// Nothing of the page is kept from an earlier reveal: a reader types a page out once.
template <class Step>
double perCharacter(const std::string& page, Step step) {
    TextCache::get().removeAll();
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t shown = 0;
    for (std::size_t i = 1; i <= page.size(); ++i) {
        if (i < page.size() && (static_cast<unsigned char>(page[i]) & 0xC0) == 0x80) continue;
        step(page.substr(0, i));
        ++shown;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    AutoreleasePool::drain();
    return shown ? seconds / double(shown) : 0.0;
}

// Seconds per character of typing `page` out, each character a whole frame.
double revealSeconds(Canvas& canvas, const View& view, const std::string& page) {
    Label* label = typist(page);
    return perCharacter(page, [&](const std::string& text) {
        label->setString(text);
        canvas.beginFrame(view);
        label->visit(canvas.renderer(), Affine{}, 255, false);
        canvas.endFrame();
    });
}

// Seconds per character of the text picture's own update alone: the label laid out and its
// picture brought up to date (its draw recorded, not made), then the canvas renderer's copy of
// the picture refreshed (the recorded draw made over no pixels: the copy is refreshed first).
double pictureUpdateSeconds(Canvas& canvas, const std::string& page) {
    Label* label = typist(page);
    DrawList recorded;
    return perCharacter(page, [&](const std::string& text) {
        label->setString(text);
        recorded.clear();
        label->visit(recorded, Affine{}, 255, false);
        for (const DrawList::Call& c : recorded.calls())
            if (c.texture) canvas.renderer().drawTexture(*c.texture, c.version, c.source, c.world, Size(0.f, 0.f), c.color);
    });
}

void BM_RevealLongestPageRatio(benchmark::State& state) {
    World w;
    auto canvas = Canvas::createHeadless({640.f, 1136.f});
    View view("bench", {640.f, 1136.f});
    std::vector<std::string> pages = scenePages(2);
    if (pages.size() < 2 || !canvas) {
        state.SkipWithError("no pages of scene 2, or no canvas");
        return;
    }
    std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return characters(a) < characters(b); });
    const std::string longest = pages.back();
    pages.pop_back();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    // The longest page against the median of the others, in turns.
    struct Runs {
        std::vector<double> longest, others, ratios;
    } frames, updates;
    auto add = [&](Runs& runs, const std::function<double(const std::string&)>& time) {
        const double slow = time(longest);
        std::vector<double> each;
        for (const std::string& p : pages) each.push_back(time(p));
        std::sort(each.begin(), each.end());
        const double rest = each[each.size() / 2];
        runs.longest.push_back(slow);
        runs.others.push_back(rest);
        runs.ratios.push_back(rest > 0 ? slow / rest : 0);
    };
    for (auto _ : state) {
        add(frames, [&](const std::string& p) { return revealSeconds(*canvas, view, p); });
        add(updates, [&](const std::string& p) { return pictureUpdateSeconds(*canvas, p); });
    }
    state.counters["longest_chars"] = double(characters(longest));
    state.counters["longest_us_per_char"] = median(frames.longest) * 1e6;
    state.counters["others_us_per_char"] = median(frames.others) * 1e6;
    state.counters["ratio"] = median(frames.ratios);
    // The text picture's update alone (layout, composition, the renderer's copy refreshed).
    state.counters["update_longest_us"] = median(updates.longest) * 1e6;
    state.counters["update_others_us"] = median(updates.others) * 1e6;
    state.counters["update_ratio"] = median(updates.ratios);
}
BENCHMARK(BM_RevealLongestPageRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

namespace {

// What a bare SDL2 program does to draw the same frame: its own software renderer on a surface of
// the canvas's size, a texture per picture uploaded once, each call a plain copy (blended unless
// the picture is opaque and untinted) or a fill (opaque colours not blended).
class BareReplay {
public:
    BareReplay() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    }
    ~BareReplay() {
        for (auto& [texture, sdl] : textures_) SDL_DestroyTexture(sdl);
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool ok() const { return sdl_ != nullptr; }
    // Uploads what the calls need and has not been uploaded (not part of a frame's cost).
    void prepare(const DrawList& calls) {
        for (const DrawList::Call& c : calls.calls()) {
            if (!c.texture || textures_.count(c.texture)) continue;
            Texture& t = *c.texture;
            // In the surface's own format, so copies need no conversion.
            SDL_Texture* tex = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                 t.getWidth(), t.getHeight());
            std::vector<uint8_t> argb(t.pixels().size());
            SDL_ConvertPixels(t.getWidth(), t.getHeight(), SDL_PIXELFORMAT_RGBA32, t.pixels().data(), t.getWidth() * 4,
                              SDL_PIXELFORMAT_ARGB8888, argb.data(), t.getWidth() * 4);
            SDL_UpdateTexture(tex, nullptr, argb.data(), t.getWidth() * 4);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
            textures_[c.texture] = tex;
        }
    }
    void frame(const DrawList& calls) {
        SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
        SDL_RenderClear(sdl_);
        for (const DrawList::Call& c : calls.calls()) {
            const Vec2 a = c.world.apply({0, 0}), b = c.world.apply({c.size.width, c.size.height});
            SDL_Rect dst{int(std::lround(std::min(a.x, b.x))), int(std::lround(1136.f - std::max(a.y, b.y))),
                         int(std::lround(std::fabs(b.x - a.x))), int(std::lround(std::fabs(b.y - a.y)))};
            if (!c.texture) {
                SDL_SetRenderDrawBlendMode(sdl_, c.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(sdl_, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRect(sdl_, &dst);
                continue;
            }
            SDL_Texture* tex = textures_[c.texture];
            SDL_SetTextureBlendMode(tex, c.texture->isOpaque() && c.color.a == 255 ? SDL_BLENDMODE_NONE
                                                                                   : SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(tex, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(tex, c.color.a);
            SDL_Rect src{int(c.source.origin.x), int(c.source.origin.y), int(c.source.size.width),
                         int(c.source.size.height)};
            SDL_RenderCopy(sdl_, tex, &src, &dst);
        }
        SDL_RenderFlush(sdl_);
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::map<Texture*, SDL_Texture*> textures_;
};

// The collection screen with 30 hearts in flight, a frame at a time (update and software draw at
// 640 x 1136), against a bare SDL replay of that very frame's calls, in turns.
void BM_CollectionFrameRatio(benchmark::State& state) {
    World w;
    auto canvas = Canvas::createHeadless({640.f, 1136.f});
    View view("bench", {640.f, 1136.f});
    view.setDesignResolutionSize(640.f, 1136.f, ResolutionPolicy::ShowAll);
    Director* d = Director::getInstance();
    d->setRenderer(&canvas->renderer());
    d->setBeforeDraw([&] { canvas->beginFrame(view); });
    d->setAfterDraw([&] { canvas->endFrame(); });
    BareReplay bare;
    if (!bare.ok()) {
        state.SkipWithError("no bare SDL renderer");
        return;
    }
    using clock = std::chrono::steady_clock;
    std::vector<double> ours, theirs, ratios;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (frames % 45 == 0) {
            w.restart();
            d->setRenderer(&canvas->renderer());
            launchThirtyHearts(w);
        }
        ++frames;
        state.ResumeTiming();
        auto t0 = clock::now();
        w.frame();
        auto t1 = clock::now();
        state.PauseTiming();
        DrawList calls;
        d->setRenderer(&calls);
        d->drawScene();
        d->setRenderer(&canvas->renderer());
        bare.prepare(calls);
        state.ResumeTiming();
        auto t2 = clock::now();
        bare.frame(calls);
        auto t3 = clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count(), b = std::chrono::duration<double>(t3 - t2).count();
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(b > 0 ? a / b : 0);
    }
    d->setBeforeDraw(nullptr);
    d->setAfterDraw(nullptr);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["flying"] = flying();
    state.counters["engine_us"] = median(ours) * 1e6;
    state.counters["bare_sdl_us"] = median(theirs) * 1e6;
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_CollectionFrameRatio)->Unit(benchmark::kMicrosecond)->Iterations(180);

}  // namespace
