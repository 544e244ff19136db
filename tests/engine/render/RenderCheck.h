// Shared pieces of the render tests: a headless canvas wired to the director, frame grabs with
// pixel access, comparison with an expected picture that leaves actual and difference PNGs behind
// on failure, and a node that fills its box.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Canvas.h"
#include "engine/core/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/core/View.h"

namespace rendertest {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first

    engine::Color4B at(int x, int y) const {
        const uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels differing from `background` by more than `tolerance` in some channel.
    int countNot(engine::Color4B background, int tolerance = 8) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!near(at(x, y), background, tolerance)) ++n;
        return n;
    }
    static bool near(engine::Color4B a, engine::Color4B b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
    }
};

inline std::string describe(engine::Color4B c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// Where pictures of failed comparisons go. The test's own data folder is removed when the test
// ends, so they go under the working folder (the build's tests folder under ctest) instead.
inline std::string failureDir() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    name += ".";
    name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::path dir = std::filesystem::current_path() / "render-failures" / name;
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

// Compares `actual` with `expected` pixel by pixel (each channel within `tolerance`). On a
// mismatch writes <label>_actual.png, <label>_expected.png and <label>_diff.png (red where they
// differ) and fails with their paths.
inline void expectSameImage(const Image& actual, const Image& expected, const std::string& label, int tolerance = 2) {
    ASSERT_EQ(actual.width, expected.width) << label;
    ASSERT_EQ(actual.height, expected.height) << label;
    int bad = 0;
    Image diff{actual.width, actual.height, std::vector<uint8_t>(actual.rgba.size())};
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const bool same = Image::near(actual.at(x, y), expected.at(x, y), tolerance);
            uint8_t* d = diff.rgba.data() + (static_cast<std::size_t>(y) * actual.width + x) * 4;
            const engine::Color4B a = actual.at(x, y);
            const uint8_t grey = uint8_t((a.r + a.g + a.b) / 12);
            d[0] = same ? grey : 255;
            d[1] = same ? grey : 0;
            d[2] = same ? grey : 0;
            d[3] = 255;
            if (!same) ++bad;
        }
    }
    if (bad == 0) return;
    const std::string dir = failureDir();
    engine::writePng(dir + label + "_actual.png", actual.width, actual.height, actual.rgba);
    engine::writePng(dir + label + "_expected.png", expected.width, expected.height, expected.rgba);
    engine::writePng(dir + label + "_diff.png", diff.width, diff.height, diff.rgba);
    ADD_FAILURE() << label << ": " << bad << " pixels differ; see " << dir << label
                  << "_actual.png, _expected.png, _diff.png";
}

// Fails with a saved frame when the pixel is not the expected colour.
inline void expectPixel(const Image& frame, int x, int y, engine::Color4B want, const std::string& what,
                        int tolerance = 2) {
    ASSERT_TRUE(x >= 0 && y >= 0 && x < frame.width && y < frame.height) << what;
    const engine::Color4B got = frame.at(x, y);
    if (Image::near(got, want, tolerance)) return;
    const std::string path = failureDir() + "frame.png";
    engine::writePng(path, frame.width, frame.height, frame.rgba);
    ADD_FAILURE() << what << ": pixel (" << x << "," << y << ") is " << describe(got) << ", expected "
                  << describe(want) << "; frame saved as " << path;
}

// Loads a PNG fixture from tests/fixtures/render.
inline Image loadFixture(const std::string& name) {
    Image img;
    std::string path = harness::fixturesDir() + "/render/" + name;
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return img;
    int ch;
    while ((ch = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(ch));
    std::fclose(f);
    engine::decodeImage(bytes, img.width, img.height, img.rgba);
    return img;
}

// A node that fills its content box with one colour, tinted by its opacity.
class Box : public engine::Node {
public:
    static Box* create(engine::Size size, engine::Color4B color) {
        Box* b = engine::createWithInit<Box>();
        b->setContentSize(size);
        b->color_ = color;
        return b;
    }
    void draw(engine::Renderer& r, const engine::Affine& world, uint8_t opacity) override {
        engine::Color4B c = color_;
        c.a = uint8_t((c.a * opacity + 127) / 255);
        r.fillRect(world, getContentSize(), c);
    }

private:
    engine::Color4B color_;
};

// A test with a headless canvas of the given pixel size drawing the director's scene through a
// view of the same size (640 x 1136 design canvas, show-all).
class CanvasTest : public harness::EngineTest {
protected:
    void SetUp() override {
        harness::EngineTest::SetUp();
        openCanvas({640.f, 1136.f});
        scene_ = engine::Scene::create();
        director().runWithScene(scene_);
    }
    void TearDown() override {
        director().setRenderer(nullptr);
        scene_ = nullptr;
        harness::EngineTest::TearDown();
        canvas_.reset();
    }

    void openCanvas(engine::Size pixels) {
        director().setRenderer(nullptr);
        canvas_ = engine::Canvas::createHeadless(pixels);
        ASSERT_NE(canvas_, nullptr);
        auto view = std::make_unique<engine::View>("test", pixels);
        view->setDesignResolutionSize(640.f, 1136.f, engine::ResolutionPolicy::ShowAll);
        director().setOpenGLView(std::move(view));
        director().setRenderer(&canvas_->renderer());
    }

    engine::View& view() { return *director().getOpenGLView(); }

    // Draws the running scene into a fresh frame and grabs it.
    Image draw() {
        canvas_->beginFrame(view());
        director().drawScene();
        canvas_->endFrame();
        Image img;
        img.rgba = canvas_->readPixels(img.width, img.height);
        return img;
    }

    engine::Scene* scene() { return scene_; }

    std::unique_ptr<engine::Canvas> canvas_;
    engine::Scene* scene_ = nullptr;  // kept alive by the director
};

}  // namespace rendertest
