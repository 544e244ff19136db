#include "Notices.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Renderer.h"

namespace {

// The boxes a frame fills: where, how big, how opaque.
struct Boxes : engine::Renderer {
    struct Box {
        float x, y, w, h;
        uint8_t alpha;
    };
    std::vector<Box> boxes;
    void drawTexture(engine::Texture&, uint64_t, const engine::Rect&, const engine::Affine&, engine::Size,
                     engine::Color4B) override {}
    void fillRect(const engine::Affine& at, engine::Size s, engine::Color4B c) override {
        boxes.push_back({at.tx, at.ty, s.width, s.height, c.a});
    }
};

constexpr engine::Size kCanvas{640.f, 1136.f};

TEST(Notices, AToastFadesInHoldsAndFadesOutOnFrameTime) {
    using N = desktop::Notices;
    struct Step {
        float dt;
        int opacity;  // after the step; -1: gone
    } steps[] = {
        {0.f, 0},
        {N::kFadeIn / 2, 128},
        {N::kFadeIn / 2, 255},
        {N::kHold, 255},
        {N::kFadeOut / 2, 128},
        {N::kFadeOut / 2, -1},
    };
    N notices;
    notices.showToast("分享的图片已保存到\n/tmp/shares/share_1.png");
    for (const auto& s : steps) {
        notices.advance(s.dt);
        SCOPED_TRACE(s.opacity);
        Boxes frame;
        notices.draw(frame, kCanvas);
        if (s.opacity < 0) {
            EXPECT_EQ(notices.toastText(), "");
            EXPECT_TRUE(frame.boxes.empty());
            continue;
        }
        EXPECT_NEAR(notices.toastOpacity(), s.opacity, 1);
        if (s.opacity == 0) continue;
        ASSERT_EQ(frame.boxes.size(), 1u);
        const auto& box = frame.boxes[0];
        EXPECT_NEAR(box.x + box.w / 2, kCanvas.width / 2, 0.5f);  // centred
        EXPECT_GE(box.x, 0.f);
        EXPECT_LE(box.x + box.w, kCanvas.width);
    }
}

TEST(Notices, ANewToastStartsOverAndTheStandingNoticeStaysUntilTakenAway) {
    desktop::Notices notices;
    notices.showToast("声音已关闭（按 M 打开）");
    notices.advance(desktop::Notices::kFadeIn + desktop::Notices::kHold + 0.4f);
    notices.showToast("声音已打开");
    notices.advance(desktop::Notices::kFadeIn);
    EXPECT_EQ(notices.toastText(), "声音已打开");
    EXPECT_EQ(notices.toastOpacity(), 255);

    notices.setStanding("进度无法保存");
    notices.advance(60.f);
    Boxes frame;
    notices.draw(frame, kCanvas);
    ASSERT_EQ(frame.boxes.size(), 1u);  // the toast is gone, the standing notice is not
    EXPECT_EQ(frame.boxes[0].alpha, 235);
    EXPECT_GT(frame.boxes[0].y, kCanvas.height / 2);  // at the top, out of the way of the toast
    EXPECT_LE(frame.boxes[0].y + frame.boxes[0].h, kCanvas.height);
    notices.setStanding("");
    Boxes after;
    notices.draw(after, kCanvas);
    EXPECT_TRUE(after.boxes.empty());
}

}  // namespace
