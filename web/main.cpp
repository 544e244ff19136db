// The browser's entry: the page (web/page.js) has put the content into the file system and passes
// the query's script and store name as arguments; main() starts the game and hands the frames to
// the page's animation frames. The page's input and lifecycle come in through the velumine_*
// functions below.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PageLog.h"
#include "WebHost.h"
#include "engine/core/Application.h"
#include "engine/platform/Log.h"

namespace {

// The one host of the page; it lives until the page goes away (the runtime never exits).
web::WebHost* host = nullptr;

EM_JS(void, velumine_page_fatal, (const char* text), {
    const message = UTF8ToString(text);
    if (typeof window !== 'undefined' && window.velumineFatal) window.velumineFatal(message);
    else console.error(message);
});

// The player's game runs on animation frames. A script runs on timers instead: as fast as its
// slices allow, and on in a tab that is not shown (its review opens the store in a new tab, and
// a hidden tab gets no animation frames). One loop at a time.
enum class Loop { None, Frames, Timer };
Loop loop = Loop::None;
intptr_t generation = 0;  // a loop whose number is not this one has been replaced: it stops

void* current() { return reinterpret_cast<void*>(generation); }
bool replaced(void* mine) { return reinterpret_cast<intptr_t>(mine) != generation; }

EM_BOOL onAnimationFrame(double nowMs, void* mine);
EM_BOOL onTimer(double nowMs, void* mine);

void runLoop() {
    Loop want = host->scriptRunning() ? Loop::Timer : Loop::Frames;
    if (loop == want) return;
    loop = want;
    ++generation;
    if (want == Loop::Timer) emscripten_set_timeout_loop(onTimer, 0, current());
    else emscripten_request_animation_frame_loop(onAnimationFrame, current());
}

EM_BOOL onAnimationFrame(double nowMs, void* mine) {
    if (replaced(mine)) return EM_FALSE;
    if (host->scriptRunning()) {
        runLoop();
        return EM_FALSE;
    }
    if (host->animationFrame(nowMs)) return EM_TRUE;
    loop = Loop::None;
    return EM_FALSE;
}

EM_BOOL onTimer(double nowMs, void* mine) {
    if (replaced(mine)) return EM_FALSE;
    if (!host->animationFrame(nowMs)) {
        loop = Loop::None;  // the run has ended (quit or an error line)
        return EM_FALSE;
    }
    if (host->scriptRunning()) return EM_TRUE;
    runLoop();  // the game goes on live
    return EM_FALSE;
}

}  // namespace

extern "C" {

// phase: 0 down, 1 move, 2 up, 3 cancel; x and y in drawing-buffer pixels from the top left.
EMSCRIPTEN_KEEPALIVE void velumine_pointer(int phase, int pointerId, int isMouse, double x, double y) {
    if (!host || phase < 0 || phase > 3) return;
    host->pointer(static_cast<web::WebHost::Phase>(phase), pointerId, isMouse != 0, float(x), float(y));
}

// The page's key by the script language's name ("escape", "backspace", "space", "return").
EMSCRIPTEN_KEEPALIVE void velumine_key(const char* name) {
    if (host && !host->scriptRunning() && name) host->pressKey(name);
}

// More of the script language, once the page's script has ended (tests drive the game between
// scripts); 1 when it will run, else 0 with the reason on the page's log.
EMSCRIPTEN_KEEPALIVE int velumine_script(const char* text) {
    std::string error;
    if (host && text && host->runScript(text, error)) {
        runLoop();
        return 1;
    }
    web::appendPageLog("error: " + (host ? error : std::string("the game has not started")), true);
    return 0;
}

// 0 hidden, 1 shown, 2 pagehide.
EMSCRIPTEN_KEEPALIVE void velumine_lifecycle(int change) {
    if (!host || change < 0 || change > 2) return;
    host->lifecycle(static_cast<web::WebHost::Lifecycle>(change));
}

// The drawing buffer's new size in pixels.
EMSCRIPTEN_KEEPALIVE void velumine_resized(int width, int height) {
    if (host && width > 0 && height > 0) host->resized({float(width), float(height)});
}

}  // extern "C"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    web::WebOptions options;
    std::string error;
    if (!web::parseWebOptions(args, options, error)) {
        velumine_page_fatal(("error: " + error).c_str());
        return 2;
    }
    static std::unique_ptr<web::WebHost> owner = std::make_unique<web::WebHost>(options, engine::createApplication());
    if (!owner->start(error)) {
        engine::log("web: %s", error.c_str());
        velumine_page_fatal(error.c_str());
        return 1;
    }
    host = owner.get();
    runLoop();
    return 0;
}
