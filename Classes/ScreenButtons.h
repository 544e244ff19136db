// How the game's screens wire their buttons: a handler that acts when a touch ends on the button,
// with the pressed zoom on, and the shared tap sound.
#pragma once

#include <string>

#include "engine/ui/Button.h"

// The tap sound of the screens' buttons, played whatever "se_off" holds.
void playTapSound();

// True when a player can tap the button: it exists and has a box to tap (a damaged layout may
// give neither size nor picture).
inline bool canBeTapped(const engine::Button* button) {
    return button && button->getContentSize().width > 0.f && button->getContentSize().height > 0.f;
}

// Finds the button `name` among parent's direct children, switches its pressed zoom on and calls
// onEnded(button) when a touch on it ends. Null (and nothing wired) when there is no such button.
template <class Fn>
engine::Button* wireButton(engine::Node* parent, const std::string& name, Fn onEnded) {
    auto* button = engine::findChild<engine::Button>(parent, name);
    if (!button) return nullptr;
    button->setPressedActionEnabled(true);
    // The button owns this closure, so it is alive whenever the closure runs.
    button->addTouchEventListener([onEnded, button](engine::Ref*, engine::TouchEventType type) {
        if (type == engine::TouchEventType::ENDED) onEnded(button);
    });
    return button;
}
