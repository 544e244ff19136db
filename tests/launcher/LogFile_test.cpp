#include "LogFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// The window's log file: lines with a time, at most two files of under the limit each.

namespace {

namespace fs = std::filesystem;

struct LogFileTest : ::testing::Test {
    void SetUp() override {
        char tmpl[] = "/tmp/velumine-logfile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/velumine.log";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string read(const std::string& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir, path;
};

TEST_F(LogFileTest, LinesCarryTheTimeAndSurviveReopening) {
    {
        desktop::LogFile log(path);
        ASSERT_TRUE(log.isOpen());
        log.write("first");
    }
    desktop::LogFile again(path);
    again.write("second");
    std::string text = read(path);
    // "YYYY-MM-DD HH:MM:SS first\n"
    ASSERT_EQ(text.size(), 2 * 20 + 6 + 7);
    EXPECT_EQ(text.substr(4, 1) + text.substr(7, 1) + text.substr(13, 1), "--:");
    EXPECT_EQ(text.substr(20, 6), "first\n");
    EXPECT_EQ(text.substr(46), "second\n");
}

TEST_F(LogFileTest, AFullFileBecomesTheOlderOneAndOnlyOneOlderIsKept) {
    const std::uintmax_t limit = 1000;
    desktop::LogFile log(path, limit);
    const std::string line(80, 'x');  // 101 bytes with the time and the newline
    for (int i = 0; i < 100; ++i) log.write(line + std::to_string(i % 10));
    EXPECT_LE(fs::file_size(path), limit);
    EXPECT_LE(fs::file_size(path + ".1"), limit);
    EXPECT_GT(fs::file_size(path + ".1"), limit - 110);  // it was filled before it was moved
    EXPECT_FALSE(fs::exists(path + ".2"));
    // The newest line is in the current file, the ones just before it in the older one.
    std::string text = read(path);
    EXPECT_EQ(text.substr(text.size() - 2), "9\n");
    // A line longer than the whole limit is cut to fit rather than grow the file past it.
    log.write(std::string(5000, 'y'));
    EXPECT_LE(fs::file_size(path), limit);
    EXPECT_LE(fs::file_size(path + ".1"), limit);
}

TEST_F(LogFileTest, AnExistingBigFileIsMovedAsideOnTheFirstLine) {
    std::ofstream(path) << std::string(2000, 'z') << '\n';
    desktop::LogFile log(path, 1000);
    log.write("fresh");
    EXPECT_EQ(read(path).substr(20), "fresh\n");
    EXPECT_EQ(fs::file_size(path + ".1"), 2001u);
}

TEST_F(LogFileTest, AFolderThatCannotBeWrittenWritesNothingAndDoesNotFail) {
    desktop::LogFile log(dir + "/no/such/folder/velumine.log");
    EXPECT_FALSE(log.isOpen());
    log.write("nowhere");
}

}  // namespace
