// Pixel memory filled on a worker: every pixel holds the value once waited for, whether the block
// was small enough to be filled at once or went to a worker, and the memory is aligned as SDL's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine/render/Canvas.h"
#include "render/sdl/BackgroundFill.h"

namespace {

TEST(BackgroundFill, EveryPixelHoldsTheValueOnceWaitedFor) {
    const std::size_t onWorker = engine::BackgroundFill::kWorkerBytes / 4 + 1;
    for (std::size_t count : {std::size_t(1), std::size_t(1000), onWorker, std::size_t(640) * 1136}) {
        SCOPED_TRACE(count);
        engine::BackgroundFill fill(count, 0xff102030u);
        ASSERT_NE(fill.pixels(), nullptr);
        EXPECT_EQ(fill.count(), count);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fill.pixels()) % 64, 0u);
        fill.wait();
        fill.wait();  // and again, harmlessly
        EXPECT_TRUE(std::all_of(fill.pixels(), fill.pixels() + count, [](uint32_t p) { return p == 0xff102030u; }));
    }
}

TEST(BackgroundFill, NothingOrTooMuchGivesNoMemory) {
    for (std::size_t count : {std::size_t(0), SIZE_MAX / 2}) {
        engine::BackgroundFill fill(count, 1);
        EXPECT_EQ(fill.pixels(), nullptr);
        EXPECT_EQ(fill.count(), 0u);
        fill.wait();
    }
}

// The canvas's pixels are filled beside the start: read before any frame, resized or not, a
// headless canvas is opaque black, as every frame begins.
TEST(BackgroundFill, AHeadlessCanvasReadsOpaqueBlackBeforeItsFirstFrame) {
    auto canvas = engine::Canvas::createHeadless({640.f, 1136.f});
    ASSERT_TRUE(canvas);
    for (engine::Size size : {engine::Size{640.f, 1136.f}, engine::Size{300.f, 500.f}}) {
        canvas->resize(size);
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = canvas->readPixels(w, h);
        ASSERT_EQ(w, int(size.width));
        ASSERT_EQ(h, int(size.height));
        bool black = rgba.size() == std::size_t(w) * h * 4;
        for (std::size_t i = 0; black && i < rgba.size(); i += 4)
            black = rgba[i] == 0 && rgba[i + 1] == 0 && rgba[i + 2] == 0 && rgba[i + 3] == 255;
        EXPECT_TRUE(black) << w << "x" << h;
    }
}

}  // namespace
