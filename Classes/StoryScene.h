// The story reader: plays one story scene page by page, revealing each page one UTF-8 character
// per frame at most, then advances the saved progress. Scene 13 opens behind the ending titles.
#pragma once

#include <cstdint>
#include <string>

#include "StoryData.h"
#include "engine/core/Action.h"
#include "engine/core/Scene.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class StoryScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static StoryScene* create();
    bool init() override;
    void update(float dt) override;
    double updateQuietFor() const override;

    // Byte length of the UTF-8 character whose first byte is b (a stray continuation byte counts
    // as the start of a 2-byte character).
    static int characterLength(unsigned char b);

    StoryScene() = default;

protected:
    ~StoryScene() override;

private:
    void startReveal();
    void startEndingTitles();
    void onGoOn();
    void beginPage();

    engine::Text* txt_msg = nullptr;  // not owned: inside the loaded layout
    int32_t msg_index = -1;
    int32_t max_page = 0;
    int32_t scene = 0;
    int32_t page = 0;
    engine::Node* panel_ui = nullptr;  // not owned
    engine::Button* btn = nullptr;     // not owned
    engine::RefPtr<engine::Action> btnFadeIn;  // the go-on button's fade-in, while it may run
    StoryData story;
    bool typing = false;
    bool waiting = false;  // the page is complete and a tap goes on (the button takes touches)
    uint32_t msg_len = 0;
    std::string shown_text;
    float elapsed = 0.f;
    float interval = 0.f;
    int32_t byte_pos = 0;
};
