#include "Ossan.h"

#include <exception>
#include <limits>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"

Ossan* Ossan::createOssan(int32_t ossanId, int32_t place, int32_t status) {
    auto* heart = new Ossan();
    if (!heart->initOssan(ossanId, place, status)) {
        heart->release();
        return nullptr;
    }
    heart->autorelease();
    return heart;
}

Ossan::~Ossan() = default;

bool Ossan::initOssan(int32_t id, int32_t heartPlace, int32_t heartStatus) {
    if (!Sprite::init()) return false;
    ossanId = id;
    place = heartPlace;
    status = heartStatus;
    engine::Random& random = engine::Director::getInstance()->getRandom();
    startX = static_cast<int32_t>(random.next() % 500u) + 50;
    startY = static_cast<int32_t>(random.next() % 700u) + 250;
    try {
        // Without its picture a heart is drawn as nothing but keeps the shipped art's size, so it
        // can still be tapped and collected (the texture cache names the missing file once).
        if (!setTexture(kPicture)) setContentSize(kPictureSize);
        setAnchorPoint({0.5f, 0.f});
        setPosition(static_cast<float>(startX), static_cast<float>(startY));
        setScale(0.8f);
    } catch (const std::exception& e) {
        engine::log("error %s", e.what());
    }
    scheduleUpdate();
    return true;
}

void Ossan::update(float) {}

// The update does nothing: a still heart never asks for a frame.
double Ossan::updateQuietFor() const { return std::numeric_limits<double>::infinity(); }

void Ossan::boyon() {
    engine::Director::getInstance()->getAudio().playEffect("heart.mp3", false, 1.0f, 0.0f, 1.0f);
    float s = getScale();
    runAction(engine::Sequence::create(engine::EaseBounceInOut::create(engine::ScaleTo::create(0.1f, 0.9f)),
                                       engine::EaseBounceInOut::create(engine::ScaleTo::create(0.1f, s))));
}
