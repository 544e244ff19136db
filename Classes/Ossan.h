// One heart on the collection screen: a sprite of "heart.png" at a random spot that bounces with a
// sound when tapped. The heart table tracks it by its place and status.
#pragma once

#include <cstdint>

#include "engine/render/Sprite.h"

class Ossan : public engine::Sprite {
public:
    static constexpr const char* kPicture = "heart.png";
    // The shipped picture's size in points: the tap box of a heart whose picture failed to load.
    static constexpr engine::Size kPictureSize{90.f, 84.f};

    enum Status : int32_t {
        kStanding = 1,
        kTaken = 98,
        kFlying = 300,
        kCollected = 200,
    };

    // An autoreleased heart not yet in any panel, or null when the sprite cannot be initialised.
    static Ossan* createOssan(int32_t ossanId, int32_t place, int32_t status);

    // True exactly when the heart has been collected and waits for the sweep.
    bool IsFrameout() const { return status == kCollected; }
    // The tap reaction: "heart.mp3" and a small bounce back to the current scale.
    void boyon();

    void update(float dt) override;
    double updateQuietFor() const override;

    int32_t ossanId = 0;
    int32_t place = 0;   // 1-30, unique on screen; also the heart's z-order in its panel
    int32_t status = 0;  // see Status
    int32_t startX = 0;  // the random spot it appeared at, design points
    int32_t startY = 0;

    Ossan() = default;

protected:
    ~Ossan() override;

private:
    bool initOssan(int32_t id, int32_t heartPlace, int32_t heartStatus);
};
