// One software-rendered 640 x 1136 frame of a busy screen (a background, 60 widget-like nodes and
// 30 sprites with text) through the scene graph, against SDL drawing the same textures at the
// same places with plain SDL_RenderCopy calls and no scene graph, in the same run.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/DrawList.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/render/Canvas.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace {

constexpr int kW = 640, kH = 1136;

// A rounded panel with a soft edge and a vertical gradient: alpha everywhere but the middle.
engine::Texture* makePicture(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool opaque) {
    std::vector<uint8_t> px(std::size_t(w) * h * 4);
    const float radius = std::min(w, h) * 0.25f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float dx = std::max({radius - x, 0.f, x - (w - 1 - radius)});
            float dy = std::max({radius - y, 0.f, y - (h - 1 - radius)});
            float a = std::clamp(radius - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            float shade = 0.75f + 0.25f * float(y) / float(h);
            uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
            p[0] = uint8_t(r * shade);
            p[1] = uint8_t(g * shade);
            p[2] = uint8_t(b * shade);
            p[3] = opaque ? 255 : uint8_t(a * 255);
        }
    }
    return engine::Texture::createFromPixels(w, h, px.data());
}

// A layout's own colour, filled over the whole canvas under its background picture, as the
// game's screens have it.
class Backdrop : public engine::Node {
public:
    void draw(engine::Renderer& renderer, const engine::Affine& world, uint8_t opacity) override {
        renderer.fillRect(world, getContentSize(), {255, 244, 246, opacity});
    }
};

// The screen: a layout colour and a background, 20 buttons with titles, 20 icons, 20 text
// lines, 30 sprites with a count beside them, and a translucent strip of colour.
engine::Scene* buildScreen() {
    static engine::RefPtr<engine::Texture> bg, button, icon, badge;
    if (!bg) {
        bg = makePicture(kW, kH, 250, 235, 220, true);
        button = makePicture(200, 80, 230, 120, 140, false);
        icon = makePicture(64, 64, 120, 160, 230, false);
        badge = makePicture(96, 96, 240, 90, 110, false);
    }
    engine::Scene* scene = engine::Scene::create();
    auto* backdrop = engine::createWithInit<Backdrop>();
    backdrop->setContentSize({float(kW), float(kH)});
    scene->addChild(backdrop);
    engine::Sprite* back = engine::Sprite::create();
    back->setTexture(bg.get());
    back->setPosition(kW / 2.f, kH / 2.f);
    scene->addChild(back);
    for (int i = 0; i < 20; ++i) {
        engine::Sprite* b = engine::Sprite::create();
        b->setTexture(button.get());
        b->setPosition(120.f + 200.f * (i % 3), 100.f + 50.f * i);
        engine::Label* title = engine::Label::create(i % 2 ? "开始游戏" : "设置", 28);
        title->setPosition(100, 40);
        b->addChild(title);
        scene->addChild(b);

        engine::Sprite* ic = engine::Sprite::create();
        ic->setTexture(icon.get());
        ic->setPosition(40.f + 28.f * i, 1050.f);
        scene->addChild(ic);

        engine::Label* line = engine::Label::create("今天也要加油哦，第" + std::to_string(i + 1) + "天", 24);
        line->setPosition(420.f, 80.f + 48.f * i);
        line->setTextColor({60, 40, 50, 255});
        scene->addChild(line);
    }
    for (int i = 0; i < 30; ++i) {
        engine::Sprite* s = engine::Sprite::create();
        s->setTexture(badge.get());
        s->setPosition(60.f + 100.f * (i % 6), 300.f + 110.f * (i / 6));
        s->setScale(i % 4 == 0 ? 1.2f : 1.f);
        s->setOpacity(i % 5 == 0 ? 180 : 255);
        engine::Label* n = engine::Label::create("×" + std::to_string(i * 7), 22);
        n->setPosition(48, 20);
        s->addChild(n);
        scene->addChild(s);
    }
    auto* strip = engine::createWithInit<Backdrop>();
    strip->setContentSize({float(kW), 60.f});
    strip->setPosition(0.f, 1000.f);
    strip->setOpacity(128);
    scene->addChild(strip);
    return scene;
}

// Records what a frame draws, to replay it with bare SDL calls: pictures and filled boxes.
struct Draw {
    engine::Texture* texture;  // null for a filled box
    SDL_Rect src, dst;
    engine::Color4B tint;  // the tint, or the box's colour
};

// The SDL rectangles of one recorded draw, picture or filled box.
Draw toSdl(const engine::DrawList::Call& c) {
    const engine::Rect& s = c.source;
    engine::Vec2 a = c.world.apply({0, 0}), b = c.world.apply({c.size.width, c.size.height});
    int x0 = int(std::floor(std::min(a.x, b.x) + 0.5f)), x1 = int(std::floor(std::max(a.x, b.x) + 0.5f));
    int y0 = int(std::floor(kH - std::max(a.y, b.y) + 0.5f)), y1 = int(std::floor(kH - std::min(a.y, b.y) + 0.5f));
    if (!c.texture) return {nullptr, {}, {x0, y0, x1 - x0, y1 - y0}, c.color};
    return {c.texture,
            {int(s.origin.x), int(s.origin.y), int(s.size.width), int(s.size.height)},
            {x0, y0, x1 - x0, y1 - y0},
            c.color};
}

struct EngineFrame {
    std::unique_ptr<engine::Canvas> canvas;
    engine::Director* director = engine::Director::getInstance();

    EngineFrame() {
        director->reset();
        canvas = engine::Canvas::createHeadless({float(kW), float(kH)});
        director->setOpenGLView(std::make_unique<engine::View>("bench", engine::Size{float(kW), float(kH)}));
        director->setRenderer(&canvas->renderer());
        director->setBeforeDraw([this] { canvas->beginFrame(*director->getOpenGLView()); });
        director->setAfterDraw([this] { canvas->endFrame(); });
        director->runWithScene(buildScreen());
        frame();  // first frame: text rendered and textures uploaded once
    }
    ~EngineFrame() {
        director->setBeforeDraw(nullptr);
        director->setAfterDraw(nullptr);
        director->setRenderer(nullptr);
        director->reset();
    }
    // A full frame: drawn and presented even though the screen did not change.
    void frame() {
        director->requestRedraw();
        director->mainLoop(1.f / 60.f);
    }
    // A frame as the loop runs it: a still screen is recorded and compared, not drawn.
    void stillFrame() { director->mainLoop(1.f / 60.f); }
};

// The same draws with SDL alone: its own surface, software renderer and texture copies.
struct BareFrame {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::vector<SDL_Texture*> textures;
    std::vector<Draw> draws;

    explicit BareFrame(const std::vector<Draw>& recorded) : draws(recorded) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        for (const Draw& d : draws) {
            if (!d.texture) {
                textures.push_back(nullptr);
                continue;
            }
            engine::Texture& t = *d.texture;
            SDL_Texture* tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                 t.getWidth(), t.getHeight());
            std::vector<uint8_t> argb(t.pixels().size());
            SDL_ConvertPixels(t.getWidth(), t.getHeight(), SDL_PIXELFORMAT_RGBA32, t.pixels().data(),
                              t.getWidth() * 4, SDL_PIXELFORMAT_ARGB8888, argb.data(), t.getWidth() * 4);
            SDL_UpdateTexture(tex, nullptr, argb.data(), t.getWidth() * 4);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
            textures.push_back(tex);
        }
    }
    ~BareFrame() {
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    void frame() {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        for (std::size_t i = 0; i < draws.size(); ++i) {
            const Draw& d = draws[i];
            if (!d.texture) {
                // What a careful program does: an opaque colour is filled, not blended.
                SDL_SetRenderDrawBlendMode(sdl, d.tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(sdl, d.tint.r, d.tint.g, d.tint.b, d.tint.a);
                SDL_RenderFillRect(sdl, &d.dst);
                continue;
            }
            SDL_SetTextureColorMod(textures[i], d.tint.r, d.tint.g, d.tint.b);
            SDL_SetTextureAlphaMod(textures[i], d.tint.a);
            SDL_RenderCopy(sdl, textures[i], &d.src, &d.dst);
        }
        SDL_RenderFlush(sdl);
    }
};

std::vector<Draw> recordScreen(EngineFrame& e) {
    engine::DrawList rec;
    e.director->setRenderer(&rec);
    e.director->drawScene();
    e.director->setRenderer(&e.canvas->renderer());
    std::vector<Draw> draws;
    for (const auto& c : rec.calls()) draws.push_back(toSdl(c));
    return draws;
}

void BM_FrameSceneGraph(benchmark::State& state) {
    EngineFrame e;
    for (auto _ : state) e.frame();
    state.counters["draws"] = double(recordScreen(e).size());
}
BENCHMARK(BM_FrameSceneGraph)->Unit(benchmark::kMicrosecond);

void BM_FrameBareSdl(benchmark::State& state) {
    EngineFrame e;
    BareFrame bare(recordScreen(e));
    for (auto _ : state) bare.frame();
    state.counters["draws"] = double(bare.draws.size());
}
BENCHMARK(BM_FrameBareSdl)->Unit(benchmark::kMicrosecond);

// Both in turns inside one loop, so machine noise hits them alike; reports the ratio.
void BM_FrameRatio(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    EngineFrame e;
    BareFrame bare(recordScreen(e));
    double engineSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        e.frame();
        auto t1 = clock::now();
        bare.frame();
        auto t2 = clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["engine_us"] = engineSeconds / n * 1e6;
    state.counters["sdl_us"] = bareSeconds / n * 1e6;
    state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
}
BENCHMARK(BM_FrameRatio)->Unit(benchmark::kMicrosecond);

// The same screen standing still: what the loop spends on a frame it finds unchanged. "drawn"
// counts the frames that drew anyway (0 unless the comparison is broken).
void BM_FrameStill(benchmark::State& state) {
    EngineFrame e;
    const uint64_t drawnBefore = e.director->getDrawnFrames();
    for (auto _ : state) e.stillFrame();
    state.counters["drawn"] = double(e.director->getDrawnFrames() - drawnBefore);
}
BENCHMARK(BM_FrameStill)->Unit(benchmark::kMicrosecond);

// A frame whose labels all change text: the cost of rendering text again.
void BM_FrameAllTextChanged(benchmark::State& state) {
    EngineFrame e;
    std::vector<engine::Label*> labels;
    std::vector<engine::Node*> stack{e.director->getRunningScene()};
    while (!stack.empty()) {
        engine::Node* n = stack.back();
        stack.pop_back();
        if (auto* l = dynamic_cast<engine::Label*>(n)) labels.push_back(l);
        for (engine::Node* c : n->getChildren()) stack.push_back(c);
    }
    int k = 0;
    for (auto _ : state) {
        ++k;
        for (engine::Label* l : labels) l->setString("第" + std::to_string(k) + "次");
        e.frame();
    }
    state.counters["labels"] = double(labels.size());
}
BENCHMARK(BM_FrameAllTextChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
