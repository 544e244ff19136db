// Web Audio back end of the audio service. The sound files' bytes come from the virtual file
// system and are decoded once each by the browser (decodeAudioData, which knows mp3); music and
// effects then play as buffer sources: an effect through its own gain and stereo panner, the music
// through one gain node that holds its volume.
//
// Browsers keep an AudioContext silent until the player touches the page, so the context is
// resumed on the first pointerdown, pointerup, touchend or keydown (a touch's pointerdown does not
// count as a gesture in every browser; its pointerup and touchend do), and by
// velumine_audio_unlock(), which the page may call from a gesture of its own. Until then effects are dropped, as a tap sound an
// instant late is worse than none; music asked for meanwhile is kept and starts on unlock.
// No Web Audio at all: createWebAudio() says so once and returns null; the host plays on silent.
#include <emscripten.h>

#include <map>
#include <string>
#include <vector>

#include "engine/platform/Audio.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"

// The page's half lives in one object, Module.velumineAudio. Sounds are known by the number the
// C++ side gave them; `probe()` reads out what plays, for the browser tests and the console.
EM_JS(int, velumine_js_audio_open, (), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    let ctx;
    try {
        ctx = new Context();
    } catch (e) {
        console.warn("audio: no AudioContext: " + e);
        return 0;
    }
    const audio = {
        ctx: ctx,
        musicGain: ctx.createGain(),
        sounds: {},   // id -> {buffer, failed, waiting: [functions to run once decoded]}
        music: null,  // {id, loop, paused, offset, source, startedAt, ended}
        volume: 1,
        effects: new Map(),  // effect id -> source, while it plays
        started: 0,
        dropped: 0,
        last: null,
    };
    audio.musicGain.connect(ctx.destination);
    audio.running = function() { return audio.ctx.state === "running"; };
    audio.startMusic = function() {
        const m = audio.music;
        if (!m || m.paused || m.source || m.ended) return;
        const sound = audio.sounds[m.id];
        if (!sound || !sound.buffer) return;  // starts when decoded
        const source = audio.ctx.createBufferSource();
        source.buffer = sound.buffer;
        source.loop = m.loop;
        source.connect(audio.musicGain);
        source.onended = function() {
            if (audio.music === m && m.source === source) {
                m.source = null;
                m.ended = true;
            }
        };
        m.startedAt = audio.ctx.currentTime - m.offset;
        source.start(0, m.offset);
        m.source = source;
    };
    audio.haltMusic = function() {
        const m = audio.music;
        if (!m || !m.source) return;
        const duration = m.source.buffer.duration;
        const elapsed = audio.ctx.currentTime - m.startedAt;
        m.offset = m.loop ? elapsed % duration : Math.min(elapsed, duration);
        m.source.onended = null;
        try { m.source.stop(); } catch (e) {}
        m.source = null;
    };
    audio.unlock = function() {
        if (audio.ctx.state === "closed" || audio.running()) return;
        audio.ctx.resume().then(function() {
            console.log("audio: unlocked by the first touch");
        }, function(e) {
            console.warn("audio: the browser keeps sound blocked (" + e + "); the game plays on silent");
        });
    };
    for (const type of ["pointerdown", "pointerup", "touchend", "mousedown", "keydown"])
        window.addEventListener(type, audio.unlock, {capture: true, passive: true});
    audio.probe = function() {
        const m = audio.music;
        return {
            state: audio.ctx.state,
            music: m ? {sound: m.id, loop: m.loop, paused: m.paused, playing: !!m.source, ended: !!m.ended} : null,
            volume: audio.musicGain.gain.value,
            effectsStarted: audio.started,
            effectsDropped: audio.dropped,
            effectsPlaying: audio.effects.size,
            lastEffect: audio.last,
        };
    };
    Module.velumineAudio = audio;
    return 1;
});

EM_JS(void, velumine_js_audio_close, (), {
    const audio = Module.velumineAudio;
    if (!audio) return;
    for (const type of ["pointerdown", "pointerup", "touchend", "mousedown", "keydown"])
        window.removeEventListener(type, audio.unlock, {capture: true});
    audio.ctx.close();
    Module.velumineAudio = null;
});

EM_JS(void, velumine_js_audio_decode, (int id, const unsigned char* bytes, int length), {
    const audio = Module.velumineAudio;
    const sound = {buffer: null, failed: false, waiting: []};
    audio.sounds[id] = sound;
    const data = HEAPU8.slice(bytes, bytes + length).buffer;
    const done = function(buffer) {
        sound.buffer = buffer;
        const waiting = sound.waiting;
        sound.waiting = [];
        for (const run of waiting) run();
        audio.startMusic();
    };
    const failed = function(e) {
        sound.failed = true;
        sound.waiting = [];
        Module._velumine_audio_undecodable(id);
    };
    const promise = audio.ctx.decodeAudioData(data, done, failed);
    if (promise && promise.catch) promise.catch(function() {});
});

EM_JS(void, velumine_js_audio_music, (int id, int loop), {
    const audio = Module.velumineAudio;
    if (audio.music) {
        audio.haltMusic();
    }
    audio.music = {id: id, loop: !!loop, paused: false, offset: 0, source: null, startedAt: 0, ended: false};
    audio.startMusic();
});

EM_JS(void, velumine_js_audio_music_step, (int step), {
    const audio = Module.velumineAudio;
    const m = audio.music;
    if (!m) return;
    if (step === 0) {  // stop
        audio.haltMusic();
        audio.music = null;
    } else if (step === 1) {  // pause
        audio.haltMusic();
        m.paused = true;
    } else if (m.paused) {  // resume
        m.paused = false;
        audio.startMusic();
    }
});

EM_JS(void, velumine_js_audio_volume, (float volume), {
    Module.velumineAudio.musicGain.gain.value = volume;
});

// 1 when the effect starts (or will, once decoded), 0 when it was dropped.
EM_JS(int, velumine_js_audio_effect, (int id, unsigned effect, int loop, float pitch, float pan, float gain), {
    const audio = Module.velumineAudio;
    const sound = audio.sounds[id];
    if (!audio.running() || !sound || sound.failed) {
        audio.dropped++;
        return 0;
    }
    const play = function() {
        if (!audio.running()) return;
        const ctx = audio.ctx;
        const source = ctx.createBufferSource();
        source.buffer = sound.buffer;
        source.loop = !!loop;
        source.playbackRate.value = pitch;
        const level = ctx.createGain();
        level.gain.value = gain;
        let tail = level;
        if (ctx.createStereoPanner) {
            const panner = ctx.createStereoPanner();
            panner.pan.value = pan;
            level.connect(panner);
            tail = panner;
        }
        source.connect(level);
        tail.connect(ctx.destination);
        source.onended = function() { audio.effects.delete(effect); };
        audio.effects.set(effect, source);
        source.start();
        audio.started++;
        audio.last = {sound: id, loop: !!loop, rate: pitch, pan: pan, gain: gain};
    };
    if (sound.buffer) play();
    else sound.waiting.push(play);
    return 1;
});

namespace engine {

namespace {

class WebAudio;
WebAudio* current = nullptr;  // the one open back end: the page's half is one object too

class WebAudio : public Audio {
public:
    WebAudio() { current = this; }
    ~WebAudio() override {
        velumine_js_audio_close();
        current = nullptr;
    }

    void playBackgroundMusic(const std::string& file, bool loop) override {
        int id = sound(file, "music");
        if (id) velumine_js_audio_music(id, loop ? 1 : 0);
    }
    void stopBackgroundMusic() override { velumine_js_audio_music_step(0); }
    void pauseBackgroundMusic() override { velumine_js_audio_music_step(1); }
    void resumeBackgroundMusic() override { velumine_js_audio_music_step(2); }
    void setBackgroundMusicVolume(float volume) override {
        velumine_js_audio_volume(volume < 0.f ? 0.f : volume > 1.f ? 1.f : volume);
    }

    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override {
        int id = sound(file, "effect");
        if (!id) return 0;
        // The browser's own ranges for the rate; pan and gain as the interface gives them.
        pitch = pitch < 0.25f ? 0.25f : pitch > 4.f ? 4.f : pitch;
        pan = pan < -1.f ? -1.f : pan > 1.f ? 1.f : pan;
        gain = gain < 0.f ? 0.f : gain > 1.f ? 1.f : gain;
        unsigned effect = nextEffect_;
        if (!velumine_js_audio_effect(id, effect, loop ? 1 : 0, pitch, pan, gain)) return 0;
        ++nextEffect_;
        return effect;
    }

    void undecodable(int id) {
        for (auto& [path, known] : sounds_)
            if (known == id) log("audio: \"%s\" cannot be decoded by this browser", path.c_str());
    }

private:
    // The number of the sound in the page's half, handing its bytes over the first time; 0 (and a
    // log line, as the mixer writes it) when the file is missing or unreadable.
    int sound(const std::string& file, const char* kind) {
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (path.empty()) {
            log("audio: %s \"%s\" not found", kind, file.c_str());
            return 0;
        }
        auto it = sounds_.find(path);
        if (it != sounds_.end()) return it->second;
        std::vector<uint8_t> bytes;
        if (!FileUtils::getInstance()->getDataFromFile(path, bytes) || bytes.empty()) {
            log("audio: %s \"%s\" cannot be read", kind, path.c_str());
            return 0;
        }
        int id = static_cast<int>(sounds_.size()) + 1;
        sounds_[path] = id;
        velumine_js_audio_decode(id, bytes.data(), static_cast<int>(bytes.size()));
        return id;
    }

    std::map<std::string, int> sounds_;  // full path -> number in the page's half
    unsigned nextEffect_ = 1;
};

}  // namespace

std::unique_ptr<Audio> createWebAudio() {
    if (current) {
        log("audio: Web Audio is already open");
        return nullptr;
    }
    if (!velumine_js_audio_open()) {
        log("audio: this browser has no Web Audio; the game plays without sound");
        return nullptr;
    }
    return std::make_unique<WebAudio>();
}

}  // namespace engine

// A gesture the page saw: resumes the context (it must happen inside the gesture's event).
extern "C" EMSCRIPTEN_KEEPALIVE void velumine_audio_unlock() {
    EM_ASM({
        if (Module.velumineAudio) Module.velumineAudio.unlock();
    });
}

extern "C" EMSCRIPTEN_KEEPALIVE void velumine_audio_undecodable(int id) {
    if (engine::current) engine::current->undecodable(id);
}
