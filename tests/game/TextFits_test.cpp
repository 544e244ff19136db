// The shipped story in the shipped layouts: every page fits the box it is shown in (the story
// reader, the main screen's text pages, the history), no line of it starts with closing
// punctuation, and every chapter title sits on one line of its button or title field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameHarness.h"
#include "StoryData.h"
#include "engine/render/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"

namespace {

const std::vector<std::string> kClosing = {"。", "，", "、", "！", "？", "；", "：", "」", "』", "）", "…", "”", "’", "》"};

class TextFits : public harness::GameTest {
protected:
    // The text widget PATH of the shipped scene file FILE (kept alive by the test).
    engine::Text* textIn(const char* file, const std::string& path) {
        engine::Node* root = engine::SceneReader::createNodeWithFile(file);
        EXPECT_NE(root, nullptr) << file;
        if (!root) return nullptr;
        roots_.emplace_back(root);
        auto* text = dynamic_cast<engine::Text*>(find(path, root));
        EXPECT_NE(text, nullptr) << file << " " << path;
        return text;
    }
    std::vector<engine::RefPtr<engine::Node>> roots_;
};

TEST_F(TextFits, EveryPageFitsEachBoxItIsShownIn) {
    StoryData story;
    ASSERT_TRUE(story.loadStory());
    enum class Shows { ReaderScenes, MainScreenScenes, Every };
    struct Box {
        const char* file;
        const char* path;
        Shows shows;
    } boxes[] = {
        {"StoryScene.csb", "Panel_ui/txt_msg", Shows::ReaderScenes},
        {"TextLayer.csb", "Panel_ui/txt_msg", Shows::MainScreenScenes},
        {"HistoryScene.csb", "Panel_msg/txt_msg", Shows::Every},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.file);
        engine::Text* text = textIn(b.file, b.path);
        ASSERT_NE(text, nullptr);
        const engine::Size box = text->getTextAreaSize();
        ASSERT_GT(box.width, 0.f);
        const float size = text->getFontSize();
        for (int i = 0; i < story.recordCount(); ++i) {
            const StoryRecord& r = story.record(i);
            const bool reader = StoryData::isReaderScene(r.sceneNo);
            if ((b.shows == Shows::ReaderScenes && !reader) || (b.shows == Shows::MainScreenScenes && reader)) continue;
            SCOPED_TRACE(std::to_string(r.sceneNo) + "-" + std::to_string(r.no) + " " + r.msg);
            EXPECT_LE(engine::measureText(r.msg, size, box.width).height, box.height);
            std::vector<std::string> lines = engine::wrapText(r.msg, size, box.width);
            for (std::size_t n = 1; n < lines.size(); ++n)
                for (const auto& mark : kClosing) EXPECT_NE(lines[n].rfind(mark, 0), 0u) << lines[n];
        }
    }
}

TEST_F(TextFits, ChapterTitlesTakeOneLine) {
    StoryData story;
    ASSERT_TRUE(story.loadSubtitles());
    engine::Node* history = engine::SceneReader::createNodeWithFile("HistoryScene.csb");
    ASSERT_NE(history, nullptr);
    roots_.emplace_back(history);
    auto* chapter = dynamic_cast<engine::Button*>(find("Panel_ui/btn1", history));
    ASSERT_NE(chapter, nullptr);
    for (int c = 1; c <= 6; ++c) {
        SCOPED_TRACE(story.title(c));
        // The history's chapter buttons draw their titles at 36 points, inside the tab's face.
        EXPECT_LE(engine::measureText(story.title(c), 36.f).width, chapter->getContentSize().width - 60.f);
    }
    // The title fields shrink a long title rather than wrap it.
    for (auto [file, path] : {std::pair{"GameScene.csb", "Panel_bg/txt_subtitle"}, {"HistoryScene.csb", "Panel_msg/txt_subtitle"}}) {
        engine::Text* field = textIn(file, path);
        ASSERT_NE(field, nullptr);
        for (int c = 0; c < StoryData::kChapterCount; ++c) {
            SCOPED_TRACE(std::string(file) + " " + story.title(c));
            field->setString(story.title(c));
            EXPECT_LE(field->getLabel()->getTextSize().height, engine::measureText("终", field->getLabel()->getFontSize()).height);
            EXPECT_LE(field->getLabel()->getTextSize().width, field->getTextAreaSize().width);
        }
    }
}

}  // namespace
