#include "QuietAudio.h"

#include <dlfcn.h>

namespace desktop {

namespace {
// ALSA's error handler type, declared here so the launcher needs no ALSA headers: SDL opens the
// library at run time, and so do we (the same copy).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetHandler = int (*)(AlsaErrorHandler);

void dropAlsaError(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void silenceAudioLibrary() {
    // Kept loaded on purpose: the handler must outlive SDL's use of the library.
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(dropAlsaError);
}

}  // namespace desktop
