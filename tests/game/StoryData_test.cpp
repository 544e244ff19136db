// Story data: the scene and chapter numbering every screen relies on, forgiving reads of the
// data files, positions that never read out of bounds, and the shipped files keeping the order
// the screens step through.
#include "StoryData.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameScene.h"
#include "Harness.h"
#include "engine/platform/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/ContentCache.h"

namespace {

// One row of the numbering table: a scene and what StoryData must answer for it. The first two
// answers differ: a scene that opens no chapter gets 0 from chapterOfFirstScene, and so does scene
// 0, which opens chapter 0. A scene outside 0..14 gets -1 from chapterOfScene.
struct SceneNumbering {
    int scene;
    int chapterAsFirstScene;  // chapterOfFirstScene
    int chapter;              // chapterOfScene
    bool reader;              // isReaderScene
};

class StoryNumbering : public testing::TestWithParam<SceneNumbering> {};

TEST_P(StoryNumbering, SceneMapsToChapterAndScreen) {
    const SceneNumbering& c = GetParam();
    EXPECT_EQ(StoryData::chapterOfFirstScene(c.scene), c.chapterAsFirstScene);
    EXPECT_EQ(StoryData::chapterOfScene(c.scene), c.chapter);
    EXPECT_EQ(StoryData::isReaderScene(c.scene), c.reader);
}

// Chapter 0 is scene 0 alone. A later chapter n holds scenes 2n-1 and 2n, so scenes 5 and 6 both
// give chapter 3, and only 5 names it as a first scene. Reader scenes are the even ones up to 12,
// and 13. Scene 14 still belongs to chapter 7 but is no reader scene. The rows at INT_MIN and
// INT_MAX hold the lookups to the same answers at the ends of the int range.
INSTANTIATE_TEST_SUITE_P(
    Scenes, StoryNumbering,
    testing::Values(SceneNumbering{INT_MIN, 0, -1, false}, SceneNumbering{-1, 0, -1, false},
                    SceneNumbering{0, 0, 0, true}, SceneNumbering{1, 1, 1, false},
                    SceneNumbering{2, 0, 1, true}, SceneNumbering{3, 2, 2, false},
                    SceneNumbering{4, 0, 2, true}, SceneNumbering{5, 3, 3, false},
                    SceneNumbering{6, 0, 3, true}, SceneNumbering{7, 4, 4, false},
                    SceneNumbering{8, 0, 4, true}, SceneNumbering{9, 5, 5, false},
                    SceneNumbering{10, 0, 5, true}, SceneNumbering{11, 6, 6, false},
                    SceneNumbering{12, 0, 6, true}, SceneNumbering{13, 7, 7, true},
                    SceneNumbering{14, 0, 7, false}, SceneNumbering{15, 0, -1, false},
                    SceneNumbering{INT_MAX, 0, -1, false}),
    [](const testing::TestParamInfo<SceneNumbering>& info) {
        const int s = info.param.scene;
        // A gtest case name may hold only letters, digits and underscores, so a minus sign cannot
        // appear in it. Negative scenes are named by their row instead: INT_MIN becomes minus_0
        // and -1 becomes minus_1.
        return s < 0 ? "minus_" + std::to_string(info.index) : "scene_" + std::to_string(s);
    });

TEST(StoryNumbering, FirstSceneOfEachChapter) {
    const int expected[StoryData::kChapterCount] = {0, 1, 3, 5, 7, 9, 11, 13};
    for (int chapter = 0; chapter < StoryData::kChapterCount; ++chapter) {
        const int first = StoryData::firstSceneOfChapter(chapter);
        EXPECT_EQ(first, expected[chapter]) << "chapter " << chapter;
        // The two directions agree: a chapter's first scene names that chapter again.
        EXPECT_EQ(StoryData::chapterOfFirstScene(first), chapter) << "chapter " << chapter;
        EXPECT_EQ(StoryData::chapterOfScene(first), chapter) << "chapter " << chapter;
    }
    // Outside the range the answer is -1, not 0, because 0 is the real first scene of chapter 0. 8
    // is the first number past the last chapter, 7.
    for (int chapter : {INT_MIN, -1, 8, 9, INT_MAX}) EXPECT_EQ(StoryData::firstSceneOfChapter(chapter), -1) << chapter;
}

// A member that is missing or of the wrong type reads as 0 or an empty text, and the rest of the
// record still counts. An unknown member such as "extra" changes nothing.
TEST(StoryData, MembersReadForgivingly) {
    // Made before the parse so that a line logged during it would be caught by the last check.
    engine::LogCapture cap;
    StoryData data;
    ASSERT_TRUE(data.parseStory(R"([
        {"scene_no": 3, "no": 2, "msg": "心", "extra": true},
        {"scene_no": "3", "no": 2.9, "msg": 5},
        7,
        {"scene_no": 1e10, "no": -4000000000}
    ])"));
    // The bare 7 is counted too. Dropping it would move the record after it from position 3 to 2.
    ASSERT_EQ(data.recordCount(), 4);
    const StoryRecord& a = data.record(0);
    EXPECT_TRUE(a.present);
    EXPECT_EQ(a.sceneNo, 3);
    EXPECT_EQ(a.no, 2);
    EXPECT_EQ(a.msg, "心");
    const StoryRecord& b = data.record(1);
    EXPECT_TRUE(b.present);
    // The text "3" is not converted to a number, so the scene reads as 0, while the fraction 2.9
    // is cut to 2 rather than rounded to 3.
    EXPECT_EQ(b.sceneNo, 0);
    EXPECT_EQ(b.no, 2);
    EXPECT_EQ(b.msg, "");
    const StoryRecord& c = data.record(2);  // not an object: a record whose members all read as defaults
    EXPECT_TRUE(c.present);
    EXPECT_EQ(c.sceneNo, 0);
    EXPECT_EQ(c.no, 0);
    const StoryRecord& d = data.record(3);
    // Numbers too large for an int stop at its limits instead of wrapping: 1e10 is above
    // 2147483647 and -4000000000 is below -2147483648.
    EXPECT_EQ(d.sceneNo, INT_MAX);
    EXPECT_EQ(d.no, INT_MIN);
    EXPECT_TRUE(cap.lines().empty());
}

// The null record differs from a real record full of defaults in two ways: present is false, and
// sceneNo is -1, since 0 would name a real scene.
TEST(StoryData, PositionsOutsideTheFileGiveTheNullRecord) {
    StoryData data;
    ASSERT_TRUE(data.parseStory(R"([{"scene_no": 0, "no": 1, "msg": "a"}, {"scene_no": 0, "no": 2, "msg": "b"}])"));
    // With two records, position 2 is the first one past the end.
    for (int position : {INT_MIN, -1, 2, 3, INT_MAX}) {
        const StoryRecord& r = data.record(position);
        EXPECT_FALSE(r.present) << position;
        EXPECT_EQ(r.sceneNo, -1) << position;
        EXPECT_EQ(r.no, 0) << position;
        EXPECT_EQ(r.msg, "") << position;
    }
    EXPECT_EQ(data.record(1).msg, "b");
    // A StoryData that has never parsed anything must answer in the same way.
    const StoryData empty;
    EXPECT_FALSE(empty.record(0).present);
}

TEST(StoryData, RecordsOfScene) {
    StoryData data;
    ASSERT_TRUE(data.parseStory(R"([
        {"scene_no": 0, "no": 1}, {"scene_no": 0, "no": 2},
        {"scene_no": 1, "no": 1}, {"scene_no": 1, "no": 2}, {"scene_no": 1, "no": 3},
        {"scene_no": 2, "no": 1}, {"scene_no": 13, "no": 1}
    ])"));
    struct Case { int scene, first, count; };
    // Scene 1 follows the two records of scene 0, so it starts at position 2 and holds 3. Scene 13
    // directly follows scene 2 at position 6, so gaps between scene numbers do no harm. A scene
    // without records gives first -1 and count 0.
    for (const Case& c : {Case{0, 0, 2}, Case{1, 2, 3}, Case{2, 5, 1}, Case{3, -1, 0}, Case{13, 6, 1},
                          Case{14, -1, 0}, Case{-1, -1, 0}}) {
        const SceneRecords r = data.recordsOfScene(c.scene);
        EXPECT_EQ(r.first, c.first) << "scene " << c.scene;
        EXPECT_EQ(r.count, c.count) << "scene " << c.scene;
    }
}

// Where the main screen resumes a scene, and what the history shows of a chapter, on a file
// whose scene 1 pages are numbered with a gap (1, 2, 4) to show that "no", not position, counts.
TEST(StoryData, ResumePointAndChapterPages) {
    StoryData data;
    ASSERT_TRUE(data.parseStory(R"([
        {"scene_no": 0, "no": 1}, {"scene_no": 1, "no": 1}, {"scene_no": 1, "no": 2},
        {"scene_no": 1, "no": 4}, {"scene_no": 2, "no": 1}, {"scene_no": 2, "no": 2}
    ])"));
    struct Resume { int scene, lastPage, count, next, opened; };
    // Pages whose "no" is at most lastPage count as opened. After page 2 or 3 of scene 1 that is
    // two pages, and next is 3, the place of the page numbered 4. After page 4 all three are
    // opened and next is 0, meaning none is left. A scene without records gives 0 throughout.
    for (const Resume& c : {Resume{1, 0, 3, 1, 0}, Resume{1, 2, 3, 3, 2}, Resume{1, 3, 3, 3, 2},
                            Resume{1, 4, 3, 0, 3}, Resume{3, 0, 0, 0, 0}}) {
        const ResumePoint at = data.resumePoint(c.scene, c.lastPage);
        EXPECT_EQ(at.pageCount, c.count) << c.scene << "/" << c.lastPage;
        EXPECT_EQ(at.next, c.next) << c.scene << "/" << c.lastPage;
        EXPECT_EQ(at.opened, c.opened) << c.scene << "/" << c.lastPage;
    }
    struct Chapter { int first; bool atLast; int progress, lastPage, seen, position, page; };
    // The arguments are the chapter's first scene, atLast, progress and lastPage. With progress 2
    // and lastPage 1, all 3 pages of scene 1 and one page of scene 2 are seen, which makes 4.
    // There atLast gives page 4, counted from 0 within the chapter, so position 1 + 4 = 5. Without
    // atLast the view starts at the chapter's first record. A chapter without records gives
    // position -1.
    for (const Chapter& c : {Chapter{0, false, 0, 0, 0, 0, 0}, Chapter{0, false, 1, 0, 1, 0, 0},
                             Chapter{1, false, 1, 2, 2, 1, 0}, Chapter{1, true, 2, 1, 4, 5, 4},
                             Chapter{3, false, 14, 0, 0, -1, 0}}) {
        const ChapterPages pages = data.chapterPages(c.first, c.atLast, c.progress, c.lastPage);
        EXPECT_EQ(pages.seen, c.seen) << "chapter from " << c.first;
        EXPECT_EQ(pages.position, c.position) << "chapter from " << c.first;
        EXPECT_EQ(pages.page, c.page) << "chapter from " << c.first;
    }
}

struct BadFile {
    const char* name;
    const char* text;
    const char* why;  // part of the log line
};

class StoryDataBadText : public testing::TestWithParam<BadFile> {};

// Both parsers get a good file first, so that a failed parse which kept the old contents would
// show up in the counts and lookups below.
TEST_P(StoryDataBadText, ReadsAsEmptyWithOneLogLine) {
    const BadFile& c = GetParam();
    StoryData data;
    ASSERT_TRUE(data.parseStory(R"([{"scene_no": 0, "no": 1, "msg": "a"}])"));
    ASSERT_TRUE(data.parseSubtitles(R"([{"subtitle": "序章"}])"));

    // Capturing starts only after the good parses, so the two expected lines belong to the two
    // failed ones, in the order they were called.
    engine::LogCapture cap;
    EXPECT_FALSE(data.parseStory(c.text));
    EXPECT_FALSE(data.parseSubtitles(c.text));
    EXPECT_EQ(data.recordCount(), 0);  // what was held before is gone
    EXPECT_EQ(data.titleCount(), 0);
    EXPECT_FALSE(data.record(0).present);
    EXPECT_EQ(data.recordsOfScene(0).count, 0);
    EXPECT_EQ(data.title(0), "");
    const auto lines = cap.lines();
    // An ASSERT, because the checks below index into the lines and must not run when one is
    // absent.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("story.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("subtitle.json"), std::string::npos) << lines[1];
}

// Two kinds of failure with their own wording: text that does not parse at all, and valid JSON
// whose outermost value is not an array.
INSTANTIATE_TEST_SUITE_P(
    Files, StoryDataBadText,
    testing::Values(BadFile{"empty_text", "", "not valid JSON"}, BadFile{"cut_short", R"([{"scene_no": 0)", "not valid JSON"},
                    BadFile{"object", R"({"scene_no": 0, "no": 1})", "not a JSON array"},
                    BadFile{"string", R"("story")", "not a JSON array"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// A title is found by its place in the array, so faulty entries keep their place and read as
// empty. Otherwise the title at index 4 would slide down to another chapter.
TEST(StoryData, TitlesByChapter) {
    StoryData data;
    ASSERT_TRUE(data.parseSubtitles(R"([{"subtitle": "序章"}, {"subtitle": 1}, "第二章", {"title": "x"}, {"subtitle": "第四章"}])"));
    EXPECT_EQ(data.titleCount(), 5);
    EXPECT_EQ(data.title(0), "序章");
    EXPECT_EQ(data.title(1), "");  // not a text
    EXPECT_EQ(data.title(2), "");  // not an object
    EXPECT_EQ(data.title(3), "");  // no "subtitle" member
    EXPECT_EQ(data.title(4), "第四章");
    for (int chapter : {INT_MIN, -1, 5, 7, INT_MAX}) EXPECT_EQ(data.title(chapter), "") << chapter;
}

class StoryDataFiles : public harness::EngineTest {};

TEST_F(StoryDataFiles, EmptyStoryAndBrokenSubtitles) {
    useContent(harness::fixturesDir(), {"story_data/empty_and_broken"});
    // Discards what was logged while the content was set up, so that the checks below see only
    // lines from the loads.
    logs().take();
    StoryData data;
    // An empty story is a valid file: loading succeeds and logs nothing, unlike the broken
    // subtitles below, which return false and log one line.
    EXPECT_TRUE(data.loadStory());
    EXPECT_EQ(data.recordCount(), 0);
    EXPECT_EQ(data.recordsOfScene(0).first, -1);
    EXPECT_FALSE(data.record(0).present);
    EXPECT_TRUE(logs().take().empty());

    EXPECT_FALSE(data.loadSubtitles());
    EXPECT_EQ(data.titleCount(), 0);
    EXPECT_EQ(data.title(1), "");
    const auto lines = logs().take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("subtitle.json"), std::string::npos) << lines[0];
}

TEST_F(StoryDataFiles, MissingFilesReadAsEmpty) {
    useContent(harness::fixturesDir() + "/story_data/no_such_folder", {"json"});
    StoryData data;
    // Gives the story a record to lose: a load that finds no file must clear it, not leave the
    // earlier contents standing.
    ASSERT_TRUE(data.parseStory(R"([{"scene_no": 0, "no": 1}])"));
    logs().take();
    EXPECT_FALSE(data.loadStory());
    EXPECT_FALSE(data.loadSubtitles());
    EXPECT_EQ(data.recordCount(), 0);
    EXPECT_EQ(data.titleCount(), 0);
    const auto lines = logs().take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("story.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("subtitle.json"), std::string::npos) << lines[1];
}

TEST_F(StoryDataFiles, ShippedFilesLoadAndKeepTheOrder) {
    useShippedContent();
    StoryData data;
    ASSERT_TRUE(data.loadStory());
    ASSERT_TRUE(data.loadSubtitles());
    ASSERT_GT(data.recordCount(), 0);

    // Scenes ascend, and each scene's records stand together from its first position with
    // pages 1, 2, 3, ...: the screens step to the next page by adding 1 to the position.
    int covered = 0;
    // Used only in the failure message, to say which scene with records came before.
    int previousScene = -1;
    for (int scene = 0; scene <= StoryData::kLastScene; ++scene) {
        const SceneRecords r = data.recordsOfScene(scene);
        if (StoryData::isReaderScene(scene)) {
            EXPECT_GE(r.count, 1) << "reader scene " << scene;
        }
        // A scene that is not a reader scene may have no records. Its first would be -1, which
        // must not be compared with covered.
        if (r.count == 0) continue;
        // covered is the position just past the records checked so far. If scene 0 holds positions
        // 0 to 2, covered is 3 and the next scene with records must start there, which rules out
        // gaps, overlaps and scenes out of order.
        EXPECT_EQ(r.first, covered) << "scene " << scene << " after scene " << previousScene;
        for (int i = 0; i < r.count; ++i) {
            const StoryRecord& rec = data.record(r.first + i);
            EXPECT_EQ(rec.sceneNo, scene) << "position " << r.first + i;
            EXPECT_EQ(rec.no, i + 1) << "position " << r.first + i;
            EXPECT_FALSE(rec.msg.empty()) << "position " << r.first + i;
        }
        covered = r.first + r.count;
        previousScene = scene;
    }
    // Catches records the loop never reached, such as one with a scene number above the last
    // scene, or a second group of a scene already passed.
    EXPECT_EQ(covered, data.recordCount()) << "records outside scenes 0..14";

    // Page shares: a page opens every expNeed / pages experience. Scenes 1 and 3 keep their early
    // pace (320 / 8, 450 / 7); the long later scenes hold enough pages that one still comes about
    // every 25 uses of the story button at 3 experience a use. Scene 13 plays in the reader.
    struct Pace { int scene, minPages; bool exact; };
    const Pace paces[] = {{1, 8, true},   {3, 7, true},   {5, 16, false}, {7, 20, false},
                          {9, 24, false}, {11, 28, false}, {13, 12, false}};
    for (const Pace& p : paces) {
        const int pages = data.recordsOfScene(p.scene).count;
        if (p.exact) {
            EXPECT_EQ(pages, p.minPages) << "scene " << p.scene;
        } else {
            EXPECT_GE(pages, p.minPages) << "scene " << p.scene;
        }
        // Leaves scenes 5, 7, 9 and 11 for the pace check: 1 and 3 have their exact page counts
        // above, and 13 is a reader scene.
        if (StoryData::isReaderScene(p.scene) || p.scene < 5) continue;
        // Whole-number division by the 3 experience of one use: a page share of 83 gives 27 and
        // passes, while 84 gives 28 and fails.
        const int usesPerPage = GameScene::blankFor(GameScene::expNeedFor(p.scene), pages) / 3;
        EXPECT_LE(usesPerPage, 27) << "scene " << p.scene;
    }

    // Checked before the titles are read, since a chapter past the end would just give an empty
    // text. Extra titles are allowed.
    ASSERT_GE(data.titleCount(), StoryData::kChapterCount);
    for (int chapter = 0; chapter < StoryData::kChapterCount; ++chapter) {
        EXPECT_FALSE(data.title(chapter).empty()) << "chapter " << chapter;
    }
}

// Each message of the shipped story with one byte turned into 0xFF in turn: the story still
// reads whole, and only that message differs, its other bytes as they were.
TEST_F(StoryDataFiles, AStrayByteCostsAtMostItsOwnMessage) {
    useShippedContent();
    StoryData original;
    ASSERT_TRUE(original.loadStory());
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile("story.json");
    std::size_t at = 0;
    int damaged = 0;
    // Every seventh record is tried, because each try parses the whole story again and compares
    // all its records.
    for (int i = 0; i < original.recordCount(); i += 7) {
        const std::string& msg = original.record(i).msg;
        // Looks for the message in the raw file text, quotes included, so it must stand there
        // without escapes. The search goes on from the last hit, as records are visited in file
        // order.
        at = text.find("\"" + msg + "\"", at);
        ASSERT_NE(at, std::string::npos) << "record " << i;
        std::string bad = text;
        const std::size_t offset = msg.size() / 2;
        // The 1 steps over the opening quote. For a message of 30 bytes the offset is 15, so the
        // byte at + 16 changes. 0xFF never occurs in valid UTF-8, so the damage is real wherever
        // it lands in a character.
        bad[at + 1 + offset] = '\xff';
        StoryData data;
        ASSERT_TRUE(data.parseStory(bad)) << "record " << i;
        ASSERT_EQ(data.recordCount(), original.recordCount());
        for (int j = 0; j < data.recordCount(); ++j) {
            if (j == i) continue;
            EXPECT_EQ(data.record(j).msg, original.record(j).msg) << "record " << j;
        }
        std::string expected = msg;
        expected[offset] = '\xff';
        EXPECT_EQ(data.record(i).msg, expected);
        ++damaged;
    }
    // Guards against a loop that hardly ran: with a step of 7, more than 10 tries need at least 71
    // records.
    EXPECT_GT(damaged, 10);
}

// The shipped story, long unchanged, is read once and its records shared by the screens after;
// another file at another place (a copy with other pages) is read for what it says, and records
// a screen holds outlive the caches being let go.
TEST_F(StoryDataFiles, RecordsKeptForAnUnchangedFileAreTheFilesOwn) {
    useShippedContent();
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile("story.json");
    // Parsed straight from the text, this copy is the reference that the loaded ones are compared
    // with.
    StoryData fresh;
    ASSERT_TRUE(fresh.parseStory(text));
    StoryData first, again;
    ASSERT_TRUE(first.loadStory());
    ASSERT_TRUE(again.loadStory());
    ASSERT_EQ(again.recordCount(), fresh.recordCount());
    for (int i = 0; i < fresh.recordCount(); ++i) {
        EXPECT_EQ(again.record(i).msg, fresh.record(i).msg) << "record " << i;
        EXPECT_EQ(again.record(i).no, fresh.record(i).no) << "record " << i;
    }

    const std::string copy = dataDir() + "copy";
    std::filesystem::create_directories(copy + "/res/json");
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before it is loaded.
    std::ofstream(copy + "/res/json/story.json") << R"([{"scene_no": 1, "no": 1, "msg": "copied"}])";
    // The file name is still story.json and only the folder differs, so records kept by name alone
    // would wrongly come back here.
    useContent(copy, {"res/json"});
    StoryData other;
    ASSERT_TRUE(other.loadStory());
    ASSERT_EQ(other.recordCount(), 1);
    EXPECT_EQ(other.record(0).msg, "copied");

    // first still holds its records from before the release, and they must stay readable. The load
    // further down then shows that the shipped story can be read anew.
    engine::releaseAllContent();
    EXPECT_EQ(first.recordCount(), fresh.recordCount());
    EXPECT_EQ(first.record(0).msg, fresh.record(0).msg);
    // The content still points at the copy, so it has to be switched back before the shipped story
    // can be loaded again.
    useShippedContent();
    StoryData afterRelease;
    ASSERT_TRUE(afterRelease.loadStory());
    EXPECT_EQ(afterRelease.recordCount(), fresh.recordCount());
}

}  // namespace
