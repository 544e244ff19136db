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
        BadCase{"lone_surrogate", "story.json", "record 3 (scene 2, page 1): \"msg\" holds an unpaired surrogate escape"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.folder); });

}  // namespace
