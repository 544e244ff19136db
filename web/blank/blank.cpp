// The baseline of the browser build's start-up measurement (tools/web/measure.py): the least an
// emscripten page with a WebGL canvas does before its first frame, built with the game's flags.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <GLES2/gl2.h>

namespace {

EM_JS(void, blank_first_frame, (), { window.blankFirstFrameMs = performance.now(); });

EM_BOOL firstFrame(double, void*) {
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    blank_first_frame();
    return EM_FALSE;
}

}  // namespace

int main() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    auto context = emscripten_webgl_create_context("#velumine-canvas", &attributes);
    if (context <= 0) return 1;
    emscripten_webgl_make_context_current(context);
    emscripten_request_animation_frame_loop(firstFrame, nullptr);
    return 0;
}
