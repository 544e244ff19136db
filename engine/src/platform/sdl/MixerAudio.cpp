// SDL2_mixer back end of the audio service.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/platform/Audio.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

class MixerAudio : public Audio {
public:
    ~MixerAudio() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        for (auto& [path, chunk] : chunks_) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void playBackgroundMusic(const std::string& file, bool loop) override {
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (path.empty()) {
            log("audio: music \"%s\" not found", file.c_str());
            return;
        }
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = Mix_LoadMUS(path.c_str());
        if (!music_) {
            log("audio: music \"%s\" cannot be decoded: %s", path.c_str(), Mix_GetError());
            return;
        }
        Mix_VolumeMusic(static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
        Mix_PlayMusic(music_, loop ? -1 : 1);
    }
    void stopBackgroundMusic() override { Mix_HaltMusic(); }
    void pauseBackgroundMusic() override { Mix_PauseMusic(); }
    void resumeBackgroundMusic() override { Mix_ResumeMusic(); }
    void setBackgroundMusicVolume(float volume) override {
        volume_ = std::clamp(volume, 0.f, 1.f);
        Mix_VolumeMusic(static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
    }

    // SDL2_mixer cannot change pitch; effects play at their own pitch.
    unsigned playEffect(const std::string& file, bool loop, float /*pitch*/, float pan, float gain) override {
        Mix_Chunk* chunk = load(file);
        if (!chunk) return 0;
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) return 0;
        Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(gain, 0.f, 1.f) * MIX_MAX_VOLUME)));
        float p = std::clamp(pan, -1.f, 1.f);
        auto left = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f - p)));
        auto right = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f + p)));
        Mix_SetPanning(channel, left, right);
        return static_cast<unsigned>(channel) + 1;
    }

private:
    Mix_Chunk* load(const std::string& file) {
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (path.empty()) {
            log("audio: effect \"%s\" not found", file.c_str());
            return nullptr;
        }
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        // SDL_mixer 2.6 does not close the stream it was handed when the data is no sound it
        // knows, so the stream is opened and closed here (a chunk is decoded whole on load).
        SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!chunk) {
            log("audio: effect \"%s\" cannot be decoded: %s", path.c_str(), Mix_GetError());
            return nullptr;
        }
        chunks_[path] = chunk;
        return chunk;
    }

    Mix_Music* music_ = nullptr;
    float volume_ = 1.f;
    std::map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace

std::unique_ptr<Audio> createMixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: no audio device: %s", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("audio: cannot open the mixer: %s", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(16);
    return std::make_unique<MixerAudio>();
}

}  // namespace engine
