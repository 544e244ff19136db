// A page for the browser tests of the platform's web back ends: the settings store on
// localStorage and Web Audio. platform_test.py loads it with ?step=NAME&path=STORE and reads
// window.velumineTest (the step's findings) and window.velumineTestLog (the engine's log lines).
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "engine/platform/Audio.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Json.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/platform/UserDefault.h"

namespace {

std::string param(const char* name) {
    char buffer[512] = "";
    EM_ASM({
        const value = new URLSearchParams(location.search).get(UTF8ToString($0)) || "";
        stringToUTF8(value, $1, $2);
    }, name, buffer, static_cast<int>(sizeof buffer));
    return buffer;
}

// Numbers as JSON text; NaN and the infinities as strings, which JSON has no words for.
std::string number(double v) {
    if (std::isnan(v)) return "\"nan\"";
    if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

void report(const std::string& json) {
    EM_ASM({ window.velumineTest = JSON.parse(UTF8ToString($0)); }, json.c_str());
}

std::string storeFindings(engine::UserDefault& store, const std::string& extra) {
    return "{\"b\":" + std::string(store.getBoolForKey("b", false) ? "true" : "false") +
           ",\"i\":" + std::to_string(store.getIntegerForKey("i", 0)) +
           ",\"max\":" + std::to_string(store.getIntegerForKey("max", 0)) +
           ",\"f\":" + number(store.getFloatForKey("f", 0.f)) +
           ",\"d\":" + number(store.getDoubleForKey("d", 0.0)) +
           ",\"nan\":" + number(store.getDoubleForKey("nan", 0.0)) +
           ",\"failing\":" + (store.isWriteFailing() ? "true" : "false") +
           ",\"pending\":" + std::to_string(store.pendingCount()) + extra + "}";
}

void storeStep(const std::string& step, const std::string& path) {
    engine::UserDefault store(path);
    if (step == "store-write" || step == "store-refused") {
        store.setBoolForKey("b", true);
        store.setIntegerForKey("i", -7);
        store.setIntegerForKey("max", std::numeric_limits<int32_t>::max());
        store.setFloatForKey("f", 1.5f);
        store.setDoubleForKey("d", 0.1);
        store.setDoubleForKey("nan", std::numeric_limits<double>::quiet_NaN());
        bool flushed = store.flush();
        report(storeFindings(store, std::string(",\"flushed\":") + (flushed ? "true" : "false")));
    } else if (step == "store-change") {  // one key more over what is stored
        store.setIntegerForKey("i", 42);
        bool flushed = store.flush();
        report(storeFindings(store, std::string(",\"flushed\":") + (flushed ? "true" : "false")));
    } else {
        report(storeFindings(store, ""));
    }
}

// The JSON reader's numbers: the browser's C++ library reads doubles another way than the
// desktop's, and the texts must read the same on both.
void jsonStep() {
    const char* cases[] = {"0.5", "-2.25e3", "1e400", "1e-400", "-0.0", "123456789012345678901234", "3.14159265358979",
                           "2147483648", "-7"};
    std::string out = "{\"numbers\":[";
    for (const char* c : cases) {
        std::string err;
        engine::Json j = engine::Json::parse(std::string("[") + c + "]", err);
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s[\"%s\",\"%.17g\",%d,%s]", out.back() == '[' ? "" : ",", c,
                      j[0].number_value(), j[0].int_value(), err.empty() ? "true" : "false");
        out += buffer;
    }
    report(out + "]}");
}

std::unique_ptr<engine::Audio> audio;

}  // namespace

// The audio step's operations, called by the test through Module._velumine_test_audio(op).
// Returns what the call returned (an effect id) or 0.
extern "C" EMSCRIPTEN_KEEPALIVE int velumine_test_audio(int op) {
    if (!audio) return -1;
    switch (op) {
        case 1: audio->playBackgroundMusic("shoukei.mp3", true); return 0;
        case 2: audio->pauseBackgroundMusic(); return 0;
        case 3: audio->resumeBackgroundMusic(); return 0;
        case 4: audio->stopBackgroundMusic(); return 0;
        case 5: audio->setBackgroundMusicVolume(0.2f); return 0;
        case 6: return static_cast<int>(audio->playEffect("on.mp3", false, 1.5f, -0.5f, 0.3f));
        case 7: return static_cast<int>(audio->playEffect("missing.mp3", false, 1.f, 0.f, 1.f));
        case 8: return static_cast<int>(audio->playEffect("broken.mp3", false, 1.f, 0.f, 1.f));
        case 9: return static_cast<int>(audio->playEffect("heart.mp3", true, 9.f, 3.f, -1.f));
        default: return -2;
    }
}

int main() {
    EM_ASM({ window.velumineTestLog = []; });
    engine::setLogOutput([](const std::string& line) {
        EM_ASM({ window.velumineTestLog.push(UTF8ToString($0)); }, line.c_str());
    });
    std::string step = param("step");
    if (step.rfind("store", 0) == 0) {
        storeStep(step, param("path"));
    } else if (step == "measure-store") {
        // A flush of one changed key (the game's usual one) against a bare setItem of a value the
        // store's size: what the store adds to the browser's own write.
        constexpr int kRounds = 500;
        engine::UserDefault store(param("path"));
        for (int k = 0; k < 20; ++k) store.setIntegerForKey(("key_" + std::to_string(k)).c_str(), k);
        store.flush();
        double start = emscripten_get_now();
        for (int i = 0; i < kRounds; ++i) {
            store.setIntegerForKey("key_0", i);
            store.flush();
        }
        double flushMs = (emscripten_get_now() - start) / kRounds;
        double bareMs = EM_ASM_DOUBLE({
            const value = localStorage.getItem("velumine:" + UTF8ToString($0));
            const start = performance.now();
            for (let i = 0; i < $1; ++i) localStorage.setItem("velumine:measure-bare", value + i);
            localStorage.removeItem("velumine:measure-bare");
            return (performance.now() - start) / $1;
        }, param("path").c_str(), kRounds);
        report("{\"flushMs\":" + number(flushMs) + ",\"bareMs\":" + number(bareMs) + "}");
    } else if (step == "clock") {  // the real clock and random source, as a run without a script has them
        engine::SystemRandom random;
        report("{\"now\":" + std::to_string(engine::SystemClock().now()) + ",\"random\":[" +
               std::to_string(random.next()) + "," + std::to_string(random.next()) + "]}");
    } else if (step == "json") {
        jsonStep();
    } else if (step == "audio") {
        auto* files = engine::FileUtils::getInstance();
        files->setContentRoot("/content");
        files->setSearchPaths({"res", "res/sound"});
        // Bytes no decoder takes, under a sound's name.
        if (std::FILE* f = std::fopen("/content/res/sound/broken.mp3", "wb")) {
            std::fputs("this is not a sound", f);
            std::fclose(f);
        }
        audio = engine::createWebAudio();
        report(std::string("{\"audio\":") + (audio ? "true" : "false") + "}");
    } else {
        report("{\"error\":\"unknown step\"}");
    }
    return 0;
}
