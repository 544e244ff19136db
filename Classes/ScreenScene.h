// Every screen is a layer shown in a fresh scene named after the screen, which is how the script
// driver and the collection screen's touch check tell the screens apart; every change of screen
// after the first goes through leaveTo.
#pragma once

#include "engine/core/Scene.h"

template <class Screen>
engine::Scene* makeScreenScene(const char* name) {
    engine::Scene* scene = engine::Scene::create();
    scene->setName(name);
    if (Screen* layer = Screen::create()) scene->addChild(layer);
    return scene;
}

// Whether leaving a screen first writes the progress store's money, experience and spawn stamp.
enum class SaveProgress { No, Yes };

// Leaves the screen on show: saves the progress store when asked, then makes the next screen
// (after the save, since a new screen loads the progress store) and replaces the running scene
// with it in the 0.5 s cross-fade.
using ScreenFactory = engine::Scene* (*)();
void leaveTo(ScreenFactory makeNext, SaveProgress save);
