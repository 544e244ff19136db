// The history screen: re-reads every page already seen, chapter by chapter, page by page.
// It reads the saved progress and never changes it.
#pragma once

#include <cstdint>

#include "StoryData.h"
#include "engine/core/Scene.h"

namespace engine {
class Text;
}

class HistoryScene : public engine::Layer {
public:
    static engine::Scene* createScene();
    static HistoryScene* create();
    bool init() override;

    // Builds the view of the chapter starting at view_scene: on its first page (0) or last (other).
    void story_view(int to_last);
    // Shows the page at msg_index and the page counter.
    void kaiwa_view();

    // Chapter buttons that work for a saved progress.
    static int unlockedChapters(int32_t progressScene);

    HistoryScene() = default;

protected:
    ~HistoryScene() override;

private:
    void stepBackChapter();
    // Opens the next chapter at its first page when the player has reached it; from the prologue
    // to chapter 1, otherwise only from a chapter starting at lastFrom or before.
    void stepForwardChapter(int lastFrom);
    void openChapter(int tag);

    engine::Text* txt_msg = nullptr;  // not owned: inside the loaded layout
    int32_t msg_index = -1;
    int32_t max_page = 0;
    int32_t view_scene = 0;
    int32_t page = 0;
    int32_t progress_scene = 0;
    int32_t last_page = 0;
    engine::Node* panel_ui = nullptr;   // not owned
    engine::Node* panel_msg = nullptr;  // not owned
    StoryData story;                    // story.json and subtitle.json
};
