// The launcher's sound switch (the M key): sounds and music off or on, a desktop setting kept in
// the data folder apart from the game's own store. The gate stands in front of the real player;
// the game's calls are still recorded behind it, so scripts see the same sounds either way.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/Audio.h"

namespace desktop {

// The remembered switch: "mute=1" or "mute=0" in the file. A missing file is sound on; a file that
// says something else is sound on too, with a log line.
class MuteSetting {
public:
    explicit MuteSetting(std::string file);
    bool muted() const { return muted_; }
    // Flips the switch and writes it down; a failed write keeps the switch flipped for this run
    // and says so in the log.
    bool toggle();
    const std::string& file() const { return file_; }

private:
    std::string file_;
    bool muted_ = false;
};

// Plays through `player` unless muted. Muted, effects are dropped and the music goes on at volume
// 0, so it comes back where it would be; the game's own volume is kept and restored.
class MuteGate : public engine::Audio {
public:
    explicit MuteGate(std::unique_ptr<engine::Audio> player, bool muted = false);
    void setMuted(bool muted);
    bool muted() const { return muted_; }

    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic() override { player_->stopBackgroundMusic(); }
    void pauseBackgroundMusic() override { player_->pauseBackgroundMusic(); }
    void resumeBackgroundMusic() override { player_->resumeBackgroundMusic(); }
    void setBackgroundMusicVolume(float volume) override;
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;

private:
    std::unique_ptr<engine::Audio> player_;
    bool muted_;
    float volume_ = 1.f;  // what the game asked for
};

}  // namespace desktop
