// Background music and sound effects. The SDL2_mixer back end plays them on the desktop, Web Audio
// in the browser; the recording back end (tests, headless runs) only writes down what was asked,
// one line per call.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Audio {
public:
    virtual ~Audio() = default;
    // File names as the game gives them ("shoukei.mp3", "res/ok.mp3"), found through the file lookup.
    // A missing file logs a line and plays nothing.
    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    // 0 (silent) to 1 (full).
    virtual void setBackgroundMusicVolume(float volume) = 0;
    // pitch 1.0 is unchanged, pan -1 (left) .. 1 (right), gain 0 .. 1. Returns an effect id (0: none).
    virtual unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
};

// Records every call as a line: "effect FILE", "music play FILE loop=1", "music volume 0.2",
// "music pause", "music resume", "music stop". Effects with other settings add them:
// "effect FILE loop=1 pitch=1.50 pan=0.00 gain=1.00".
class RecordingAudio : public Audio {
public:
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;

    // Lines are kept while recording is on (the default). Off, only the music state below is
    // followed, so a long run that nobody reads the lines of does not grow.
    void setRecording(bool on) { recording_ = on; }
    // The lines recorded since the last take().
    std::vector<std::string> take();
    const std::vector<std::string>& lines() const { return lines_; }
    // Where the music stands: the file, whether it plays and its volume.
    const std::string& musicFile() const { return musicFile_; }
    bool musicPlaying() const { return musicPlaying_; }
    float musicVolume() const { return volume_; }

private:
    void record(std::string line);

    std::vector<std::string> lines_;
    bool recording_ = true;
    std::string musicFile_;
    bool musicPlaying_ = false;
    float volume_ = 1.f;
    unsigned nextEffect_ = 1;
};

// Plays through SDL2_mixer. Null when no audio device can be opened (the caller falls back).
std::unique_ptr<Audio> createMixerAudio();

// Plays through Web Audio (the browser build only). Silent until the player's first touch or key,
// which browsers require: effects asked for before it are dropped, music starts on it. Null when
// the browser has no Web Audio, or one is open already (the caller plays on without sound).
std::unique_ptr<Audio> createWebAudio();

}  // namespace engine
