#include "ScriptDriver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>

#include "Host.h"
#include "ScriptLine.h"
#include "OssanController.h"
#include "ScratchDisk.h"
#include "engine/platform/Log.h"

// The script driver in process, on the game headless: what needs a disk that misbehaves, and how
// a run ends.

namespace {

namespace fs = std::filesystem;

struct ScriptRunTest : ::testing::Test {
    void SetUp() override {
        char tmpl[] = "/tmp/velumine-script-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays `script`; the sounds the run asked for end up in `sounds`.
    int play(const std::string& script) {
        std::istringstream in(script);
        return play(in);
    }
    int play(std::istream& in) {
        desktop::Options o;
        o.headless = true;
        o.noJava = true;
        o.dataDir = dir + "/data";
        engine::LogCapture log(false);
        OssanController::destroyInstance();  // each run is a process of its own
        desktop::Host host(o, engine::createApplication());
        std::string error;
        if (!host.start(error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        host.recordedAudio().take();
        out.str("");
        err.str("");
        int status = desktop::ScriptDriver(host, log, out, err).run(in);
        sounds = host.recordedAudio().take();
        OssanController::destroyInstance();
        return status;
    }

    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir;
    std::ostringstream out, err;
    std::vector<std::string> sounds;
};

// A screenshot the disk cannot take is an error of its line: status 2, the rest of the script
// not run, and the picture already there left as it was.
TEST_F(ScriptRunTest, ScreenshotOnAFullDiskIsAnErrorAndKeepsTheOldPicture) {
    const std::string shots = dir + "/shots";
    harness::FullDisk disk(shots);
    SCOPED_TRACE("full through " + disk.how());
    const std::string shot = shots + "/frame.png";
    ASSERT_EQ(play("frames 2\nscreenshot " + shot + "\n"), 0) << err.str();
    const std::string old = bytesOf(shot);
    ASSERT_GT(old.size(), 8u);

    disk.fill();
    EXPECT_EQ(play("frames 2\nscreenshot " + shot + "\nprint scene\n"), 2);
    disk.drain();
    EXPECT_EQ(err.str(), "error: line 2: screenshot: cannot write '" + shot + "'\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(bytesOf(shot) == old) << "the old picture was changed";
}

// However a run ends well (quit, the end of the script), it passes through the background step
// once, as a phone ends an app; a bad line stops it where it is.
TEST_F(ScriptRunTest, ARunEndsThroughTheBackgroundStepOnce) {
    struct Case { const char* what; const char* script; int status; int pauses; } cases[] = {
        {"quit", "frames 1\nquit\nframes 1\n", 0, 1},
        {"end of the script", "frames 1\n", 0, 1},
        {"quit while away", "background\nquit\n", 0, 1},
        {"back and quit", "background\nforeground\nquit\n", 0, 2},
        {"bad line", "frames 1\nframes x\n", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(play(c.script), c.status);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "music pause"), c.pauses);
        if (c.pauses > 0) {
            EXPECT_EQ(sounds.back(), "music pause");
        }
    }
}

// A NUL byte in a line refuses the line before it acts: read as a C string, "set k<NUL>x int 1"
// would have set the key "k".
TEST_F(ScriptRunTest, ALineWithANulByteIsRefusedBeforeItActs) {
    const char script[] = "set before int 1\nset k\0x int 1\nset after int 1\n";
    EXPECT_EQ(play(std::string(script, sizeof script - 1)), 2);
    EXPECT_EQ(err.str(), "error: line 2: the line holds a NUL byte\n");
    ASSERT_EQ(play("print key before int\nprint key k int\nprint key after int\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "key before = 1\nkey k = 0\nkey after = 0\n");
}

// Gives `good` and then fails, as a file on a failing disk does.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::string good) : good_(std::move(good)) {
        setg(good_.data(), good_.data(), good_.data() + good_.size());
    }

protected:
    int_type underflow() override { throw std::ios_base::failure("read error"); }

private:
    std::string good_;
};

// A script that cannot be read on is an error, not a run that ended well.
TEST_F(ScriptRunTest, AScriptThatCannotBeReadOnIsAnError) {
    FailingBuffer buffer("frames 1\n");
    std::istream in(&buffer);
    EXPECT_EQ(play(in), 2);
    EXPECT_EQ(err.str(), "error: line 2: the script cannot be read on\n");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "music pause"), 0);
}

TEST(ScriptLine, NulBytesAreRefusedWhereverTheyStand) {
    for (const std::string& line : {std::string("\0", 1), std::string("frames 1\0", 9), std::string("# note \0", 8),
                                    std::string("tap a\0b", 7)}) {
        desktop::ScriptCommand c;
        EXPECT_EQ(desktop::parseScriptLine(line, c), "the line holds a NUL byte");
    }
}

}  // namespace
