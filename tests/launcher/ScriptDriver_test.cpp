#include "ScriptDriver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Host.h"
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
        std::istringstream in(script);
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

}  // namespace
