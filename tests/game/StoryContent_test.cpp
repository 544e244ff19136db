// The shipped story data must pass the content lint, and the lint must catch each kind of
// broken data file: run through the shell exactly as a content author runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct LintRun {
    int status = -1;     // exit status of the lint, -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

LintRun runLint(const std::string& jsonDir) {
    static int runs = 0;
    // Test cases run as separate processes side by side: the file name must be theirs alone.
    const std::string out = testing::TempDir() + "lint_story_" + std::to_string(getpid()) + "_" +
                            std::to_string(++runs) + ".txt";
    const std::string cmd = std::string("python3 '") + VELUMINE_SOURCE_DIR +
                            "/tools/lint_story.py' '" + jsonDir + "' > '" + out + "' 2>&1";
    LintRun run;
    const int raw = std::system(cmd.c_str());
    if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    std::remove(out.c_str());
    return run;
}

TEST(StoryContent, ShippedDataPassesLint) {
    const LintRun run = runLint(std::string(VELUMINE_SOURCE_DIR) + "/res/json");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

struct BadCase {
    const char* folder;  // under tests/fixtures/story_bad/
    const char* file;    // the file the fault must be named in
    const char* fault;   // part of the fault line
};

class StoryContentBad : public testing::TestWithParam<BadCase> {};

TEST_P(StoryContentBad, LintFailsNamingFileAndFault) {
    const BadCase& c = GetParam();
    const std::string dir = std::string(VELUMINE_FIXTURES_DIR) + "/story_bad/" + c.folder;
    const LintRun run = runLint(dir);
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string line = dir + "/" + c.file + ": ";
    EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.fault), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StoryContentBad,
    testing::Values(
        BadCase{"pages_out_of_order", "story.json", "record 1 (scene 1, page 2): \"no\" is 2, expected 1"},
        BadCase{"scene_split", "story.json", "records of scene 1 do not stand together"},
        BadCase{"scenes_descending", "story.json", "scene 1 comes after scene 2"},
        BadCase{"missing_reader_scene", "story.json", "reader scene 12 has no record"},
        BadCase{"wrong_type", "story.json", "record 4 (scene 4): \"no\" is missing or not an integer"},
        BadCase{"message_too_long", "story.json", "\"msg\" has 81 characters, more than 80"},
        BadCase{"too_few_titles", "subtitle.json", "has 7 titles, needs at least 8"},
        BadCase{"broken_json", "story.json", "not valid JSON"},
        // The game reads these with the bytes kept; the lint still names them.
        BadCase{"stray_byte", "story.json", "not UTF-8 at byte 44"},
        BadCase{"lone_surrogate", "story.json", "record 3 (scene 2, page 1): \"msg\" holds an unpaired surrogate escape"},
        // The writers' continuity rules, one fault of each in one small story.
        BadCase{"continuity/json", "story.json", "scene 0, page 2: opens as the page before it does (\"船靠岸时\")"},
        BadCase{"continuity/json", "story.json", "scene 0, page 1: \"三个纸箱\": she comes with her suitcase and one box"},
        BadCase{"continuity/json", "story.json", "scene 6, page 1: \"两盏\": he hands her one lantern"},
        BadCase{"continuity/json", "story.json", "scene 8, page 1: \"只剩七颗\": the seven hearts left in the box are counted once"}),
    [](const testing::TestParamInfo<BadCase>& info) {
        // Several cases share the continuity fixture: their names take their place in the list.
        std::string name = info.param.folder;
        if (name.find('/') == std::string::npos) return name;
        for (char& c : name)
            if (c == '/') c = '_';
        return name + "_" + std::to_string(info.index);
    });

// The ending layer follows the last page at once: it must not open as that page does, and the
// lint finds it beside the story's folder as the game's content lays them out.
TEST(StoryContent, TheEndingLayerMustNotEchoTheLastPage) {
    const std::string dir = std::string(VELUMINE_FIXTURES_DIR) + "/story_bad/continuity";
    const LintRun run = runLint(dir + "/json");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(dir + "/layer/OsimaiLayer.csb: \"谢谢你，陪她走到这里\" opens as the last page (scene 13, page 1)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("\"完\""), std::string::npos) << run.output;
}

}  // namespace
