// The story data reader: story.json and subtitle.json as any bytes, then the records walked the
// way the screens walk them, the reader's character reveal included.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "StoryData.h"
#include "StoryScene.h"
#include "engine/platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    engine::LogCapture quiet(true);
    const std::string text = fuzz::text(data, size);
    StoryData story;
    story.parseStory(text);
    story.parseSubtitles(text);
    for (int i = -1; i <= story.recordCount(); ++i) {
        const StoryRecord& r = story.record(i);
        const SceneRecords scene = story.recordsOfScene(r.sceneNo);
        (void)story.record(scene.first + scene.count);
        (void)StoryData::chapterOfScene(r.sceneNo);
        (void)story.title(StoryData::chapterOfScene(r.sceneNo));
        // The reveal: one character at a time by its first byte, as far as the text goes.
        std::string shown;
        for (std::size_t at = 0; at < r.msg.size();) {
            const std::size_t n = static_cast<std::size_t>(StoryScene::characterLength(static_cast<unsigned char>(r.msg[at])));
            shown.append(r.msg, at, n);
            at += n;
        }
        if (shown != r.msg) __builtin_trap();
    }
    return 0;
}
