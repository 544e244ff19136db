// Where sound could go, asked before SDL's audio is started: a server named outright, a server's
// socket, or an ALSA playback device; capture devices and controls do not count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/sdl/SoundOutput.h"

namespace {

namespace fs = std::filesystem;

class SoundOutputTest : public harness::EngineTest {
protected:
    // An empty machine under the test's data folder: no server, no device.
    engine::SoundOutputPlaces empty() {
        const std::string root = dataDir() + "/machine";
        fs::create_directories(root + "/run");
        fs::create_directories(root + "/snd");
        return {"", root + "/run", root + "/system/pulse/native", root + "/snd"};
    }
    static void touch(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "";
    }
};

TEST_F(SoundOutputTest, AServerOrAPlaybackDeviceIsSomewhereToPlay) {
    EXPECT_FALSE(engine::hasSoundOutput(empty()));
    struct Case {
        const char* name;
        std::vector<std::string> files;  // under the machine's root
        bool sound;
    };
    const Case cases[] = {
        {"a PulseAudio socket", {"run/pulse/native"}, true},
        {"a PipeWire socket", {"run/pipewire-0"}, true},
        {"a system-wide PulseAudio", {"system/pulse/native"}, true},
        {"a playback device", {"snd/pcmC0D0p"}, true},
        {"a capture device and the controls", {"snd/pcmC0D0c", "snd/controlC0", "snd/timer"}, false},
        {"a folder where the socket would be", {"run/pulse/other"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataDir() + "/machine");
        const engine::SoundOutputPlaces places = empty();
        for (const std::string& f : c.files) touch(dataDir() + "/machine/" + f);
        EXPECT_EQ(engine::hasSoundOutput(places), c.sound);
    }
    engine::SoundOutputPlaces named = empty();
    named.pulseServer = "tcp:sound.example:4713";
    EXPECT_TRUE(engine::hasSoundOutput(named)) << "a server named outright is taken as there";
    engine::SoundOutputPlaces nowhere = empty();
    nowhere.devices = dataDir() + "/no-such-folder";
    EXPECT_FALSE(engine::hasSoundOutput(nowhere));
}

}  // namespace
