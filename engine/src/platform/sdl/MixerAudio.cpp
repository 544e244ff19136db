// SDL2_mixer back end of the audio service. The library (and the codecs and sound servers it
// links) is loaded when a player is made, not with the game: a headless run never maps it.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/platform/Audio.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/RuntimeLibrary.h"
#include "SoundOutput.h"

namespace engine {

namespace {

// The SDL2_mixer functions the player calls, looked up in the library once it is loaded.
struct Mixer {
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_SetPanning) SetPanning = nullptr;
};

// Loaded once for the process (and never unloaded: SDL's audio thread may still run its code
// while a player closes). Null, with a log line, when the library or a function is missing.
const Mixer* mixer() {
    static const Mixer* loaded = []() -> const Mixer* {
        std::string error;
        const RuntimeLibrary lib = RuntimeLibrary::open("libSDL2_mixer-2.0.so.0", error);
        if (!lib) {
            log("audio: SDL2_mixer cannot be loaded: %s", error.c_str());
            return nullptr;
        }
        static Mixer m;
        const bool all =
            lib.find(m.Init, "Mix_Init") && lib.find(m.Quit, "Mix_Quit") && lib.find(m.OpenAudio, "Mix_OpenAudio") &&
            lib.find(m.CloseAudio, "Mix_CloseAudio") && lib.find(m.AllocateChannels, "Mix_AllocateChannels") &&
            lib.find(m.LoadMUS, "Mix_LoadMUS") && lib.find(m.FreeMusic, "Mix_FreeMusic") &&
            lib.find(m.PlayMusic, "Mix_PlayMusic") && lib.find(m.HaltMusic, "Mix_HaltMusic") &&
            lib.find(m.PauseMusic, "Mix_PauseMusic") && lib.find(m.ResumeMusic, "Mix_ResumeMusic") &&
            lib.find(m.VolumeMusic, "Mix_VolumeMusic") && lib.find(m.LoadWAV_RW, "Mix_LoadWAV_RW") &&
            lib.find(m.FreeChunk, "Mix_FreeChunk") && lib.find(m.PlayChannelTimed, "Mix_PlayChannelTimed") &&
            lib.find(m.HaltChannel, "Mix_HaltChannel") && lib.find(m.Volume, "Mix_Volume") &&
            lib.find(m.SetPanning, "Mix_SetPanning");
        if (!all) {
            log("audio: SDL2_mixer lacks a function the player needs");
            return nullptr;
        }
        return &m;
    }();
    return loaded;
}

class MixerAudio : public Audio {
public:
    explicit MixerAudio(const Mixer& m) : mix_(m) {}
    ~MixerAudio() override {
        mix_.HaltChannel(-1);
        mix_.HaltMusic();
        if (music_) mix_.FreeMusic(music_);
        for (auto& [path, chunk] : chunks_) mix_.FreeChunk(chunk);
        mix_.CloseAudio();
        mix_.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void playBackgroundMusic(const std::string& file, bool loop) override {
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (path.empty()) {
            log("audio: music \"%s\" not found", file.c_str());
            return;
        }
        mix_.HaltMusic();
        if (music_) mix_.FreeMusic(music_);
        music_ = mix_.LoadMUS(path.c_str());
        if (!music_) {
            log("audio: music \"%s\" cannot be decoded: %s", path.c_str(), SDL_GetError());
            return;
        }
        mix_.VolumeMusic(static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
        mix_.PlayMusic(music_, loop ? -1 : 1);
    }
    void stopBackgroundMusic() override { mix_.HaltMusic(); }
    void pauseBackgroundMusic() override { mix_.PauseMusic(); }
    void resumeBackgroundMusic() override { mix_.ResumeMusic(); }
    void setBackgroundMusicVolume(float volume) override {
        volume_ = std::clamp(volume, 0.f, 1.f);
        mix_.VolumeMusic(static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
    }

    // SDL2_mixer cannot change pitch; effects play at their own pitch.
    unsigned playEffect(const std::string& file, bool loop, float /*pitch*/, float pan, float gain) override {
        Mix_Chunk* chunk = load(file);
        if (!chunk) return 0;
        int channel = mix_.PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
        if (channel < 0) return 0;
        mix_.Volume(channel, static_cast<int>(std::lround(std::clamp(gain, 0.f, 1.f) * MIX_MAX_VOLUME)));
        float p = std::clamp(pan, -1.f, 1.f);
        auto left = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f - p)));
        auto right = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f + p)));
        mix_.SetPanning(channel, left, right);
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
        Mix_Chunk* chunk = rw ? mix_.LoadWAV_RW(rw, 0) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!chunk) {
            log("audio: effect \"%s\" cannot be decoded: %s", path.c_str(), SDL_GetError());
            return nullptr;
        }
        chunks_[path] = chunk;
        return chunk;
    }

    const Mixer& mix_;
    Mix_Music* music_ = nullptr;
    float volume_ = 1.f;
    std::map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace

std::unique_ptr<Audio> createMixerAudio() {
    // A driver asked for (SDL_AUDIODRIVER, "dummy" in the tests) is taken as meant.
    const char* asked = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (!(asked && *asked) && !hasSoundOutput(SoundOutputPlaces::ofThisMachine())) {
        log("audio: no sound output (no ALSA playback device, no PulseAudio or PipeWire server)");
        return nullptr;
    }
    const Mixer* loaded = mixer();
    if (!loaded) return nullptr;
    const Mixer& mix = *loaded;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: no audio device: %s", SDL_GetError());
        return nullptr;
    }
    mix.Init(MIX_INIT_MP3);
    if (mix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("audio: cannot open the mixer: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    mix.AllocateChannels(16);
    return std::make_unique<MixerAudio>(mix);
}

}  // namespace engine
