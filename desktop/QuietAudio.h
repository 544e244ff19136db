// Keeps the sound library's own complaints off the terminal on a machine without a sound device.
#pragma once

namespace desktop {

// ALSA prints every failed look for a device straight to stderr; this gives it a handler that
// drops them (the launcher logs the one line that matters: no audio device). Does nothing where
// ALSA is not installed. Call before the audio device is opened.
void silenceAudioLibrary();

}  // namespace desktop
