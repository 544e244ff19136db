// The story's numbering of scenes and chapters, and the page records and chapter titles of
// story.json and subtitle.json, read once per screen with positions that can never go out of bounds.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Json;
}

// One page record of story.json. A member that is missing or of another JSON type reads as 0
// (scene_no, no) or as the empty text (msg).
struct StoryRecord {
    int sceneNo = -1;     // scene 0..14 the page belongs to; -1 only for the null record
    int no = 0;           // page number within its scene, from 1
    std::string msg;      // the page text, UTF-8, shown unchanged
    bool present = false; // false for the null record given for a position outside the file
};

// Where the records of one scene stand in story.json.
struct SceneRecords {
    int first = -1;  // position of the scene's first record; -1 when it has none
    int count = 0;   // number of records of the scene in the whole file
};

// Where the main screen takes up a scene's pages again.
struct ResumePoint {
    int pageCount = 0;  // records of the scene
    int next = 0;       // position of the next page to open; 0 when every page was opened or none exists
    int opened = 0;     // pages of the scene already opened
};

// What the history shows of one chapter.
struct ChapterPages {
    int seen = 0;       // pages of the chapter the player has seen
    int position = -1;  // position of the page to show; -1 when the chapter has no record
    int page = 0;       // 0-based page number of that page within the chapter
};

// The story data of one screen: each screen makes its own, loads what it needs when it is
// created and keeps it for its lifetime. The page records read from story.json are shared
// (immutable) with every screen that reads the same file unchanged since, so a screen made again
// does not walk the whole document again.
class StoryData {
public:
    static constexpr const char* kStoryFile = "story.json";
    static constexpr const char* kSubtitleFile = "subtitle.json";

    static constexpr int kLastScene = 14;     // the ending state on the main screen
    static constexpr int kEndingScene = 13;   // the last reader scene, opened by the ending titles
    static constexpr int kChapterCount = 8;   // chapters 0 (prologue) to 7

    // --- Numbering: scenes 0..14, chapters 0..7 ---

    // Chapter number of a chapter named by its first scene: 1->1, 3->2, ..., 13->7; any other
    // value (the prologue's 0 included) -> 0. Indexes the titles and chapter pictures.
    static int chapterOfFirstScene(int scene);
    // The chapter a scene belongs to: 0 -> 0, 2k-1 and 2k -> k (k = 1..6), 13 and 14 -> 7;
    // -1 for a value outside 0..14.
    static int chapterOfScene(int scene);
    // True for the scenes played in the story reader: 0, 2, 4, ..., 12 and 13.
    static bool isReaderScene(int scene);
    // First scene of a chapter: 0 -> 0, k -> 2k-1 (k = 1..7); -1 for a value outside 0..7.
    static int firstSceneOfChapter(int chapter);

    // --- Loading ---

    // Reads story.json / subtitle.json through the file lookup and replaces what was held.
    // A missing or unparsable file leaves that part empty, with one log line naming the file.
    // True when the file was read and parsed.
    bool loadStory();
    bool loadSubtitles();

    // The same from text already read; `name` only labels the log line.
    bool parseStory(const std::string& text, const std::string& name = kStoryFile);
    bool parseSubtitles(const std::string& text, const std::string& name = kSubtitleFile);

    // --- Page records, by 0-based position in story.json ---

    int recordCount() const { return static_cast<int>(records_->size()); }
    // The record at `position`; the null record (not present, scene -1, empty text) for any
    // position outside the file, negative ones included. The reference stays valid until the
    // story is loaded again or this object is destroyed.
    const StoryRecord& record(int position) const;
    // First position and number of the records of `scene`.
    SceneRecords recordsOfScene(int scene) const;
    // The main screen's scan: lastPage is the "no" of the last page opened in `scene` (0: none).
    // The next page is the first record of the scene whose "no" is above lastPage.
    ResumePoint resumePoint(int scene, int lastPage) const;
    // Whether the player has seen `record`, being at `progressScene` with page "no" `lastPage`
    // opened last in it.
    static bool isSeen(const StoryRecord& record, int progressScene, int lastPage);
    // The history's scan of the chapter whose first scene is `firstScene` (the prologue alone, or
    // that scene and the next): its first page, or with atLast its last record.
    ChapterPages chapterPages(int firstScene, bool atLast, int progressScene, int lastPage) const;

    // --- Chapter titles, by chapter number ---

    int titleCount() const { return static_cast<int>(titles_.size()); }
    // The "subtitle" of element `chapter` of subtitle.json; "" outside the file or when the
    // element has no text title.
    const std::string& title(int chapter) const;

private:
    // Replace what is held with a parsed document's records (null: none).
    bool fillStory(const engine::Json& doc);
    bool fillSubtitles(const engine::Json& doc);

    using Records = std::vector<StoryRecord>;
    static std::shared_ptr<const Records> noRecords();
    std::shared_ptr<const Records> records_ = noRecords();  // never null
    std::vector<std::string> titles_;
};
