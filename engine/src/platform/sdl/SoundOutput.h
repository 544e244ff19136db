// Whether a machine has anywhere to play sound, asked before SDL's audio is started: without a
// device SDL's start succeeds, the mixer then finds nothing to open, and stopping SDL's audio
// again waits for the device watcher it started (a tenth of a second of every window's start).
// Private to engine/src/platform/sdl.
#pragma once

#include <string>

namespace engine {

// Where sound goes on a Linux desktop: a sound server's socket or an ALSA playback device.
struct SoundOutputPlaces {
    std::string pulseServer;  // $PULSE_SERVER: a server named outright (maybe over the network)
    std::string runtimeDir;   // the user's runtime folder: pulse/native, pipewire-0
    std::string systemPulse;  // a system-wide PulseAudio's socket
    std::string devices;      // the ALSA device folder: pcmC<card>D<device>p
    // This machine's, from the environment.
    static SoundOutputPlaces ofThisMachine();
};

bool hasSoundOutput(const SoundOutputPlaces& places);

}  // namespace engine
