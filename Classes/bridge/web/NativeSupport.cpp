// The game's calls to its Java side, answered by the browser: a share goes to the Web Share API
// with the picture where the browser offers it (phones), else the picture is downloaded; the
// review opens the store page in a new tab; analytics and interstitials are console lines. Every
// call is also written to the call journal, as the desktop's Java side writes its own. A scripted
// run (the page's test hook sets window.velumine.scripted) opens no tab and downloads nothing.
//
// The browser's "device" is the design canvas at two pixels per banner unit, the numbers the
// desktop's Java side reports, so the logo screen logs the same sizes and the host's quiet band
// covers what it covers on the desktop.
#include "bridge/NativeSupport.h"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BuildConfig.h"
#include "CallJournal.h"
#include "GameEvents.h"
#include "bridge/JavaCallbacks.h"

#include "engine/platform/AdBanner.h"
#include "engine/platform/Log.h"

namespace {

constexpr int kDevicePixelsPerUnit = 2;
constexpr int kDeviceHeight = 1136;

const char* orEmpty(const char* text) { return text ? text : ""; }

bool readWhole(const char* path, std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

// 0: the picture went to the share sheet, whose answer comes later through
// velumine_share_finished; 1: the browser has no file share, the picture was downloaded;
// -1: neither worked.
EM_JS(int, velumine_js_share, (const unsigned char* bytes, int length, const char* name, const char* text), {
    const fileName = UTF8ToString(name);
    const message = UTF8ToString(text);
    if (window.velumine && window.velumine.scripted) {
        // A test run stays inside its page: the picture counts as downloaded, as the desktop's
        // Java side counts its kept copy.
        console.log("share: " + fileName + " (" + length + " bytes) not downloaded in a scripted run");
        return 1;
    }
    const blob = new Blob([HEAPU8.slice(bytes, bytes + length)], {type: "image/png"});
    let file = null;
    try {
        file = new File([blob], fileName, {type: "image/png"});
    } catch (e) {
        file = null;
    }
    const download = function() {
        try {
            const url = URL.createObjectURL(blob);
            const a = document.createElement("a");
            a.href = url;
            a.download = fileName;
            a.style.display = "none";
            document.body.appendChild(a);
            a.click();
            a.remove();
            setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
            return true;
        } catch (e) {
            console.warn("share: the picture could not be downloaded: " + e);
            return false;
        }
    };
    if (file && navigator.canShare && navigator.share && navigator.canShare({files: [file]})) {
        navigator.share({files: [file], text: message}).then(function() {
            Module._velumine_share_finished(1);
        }, function(e) {
            // The player closed the sheet: no share, nothing reported. A browser that refuses
            // (no gesture left, a policy) gets the download instead.
            if (e && e.name === "AbortError") {
                Module._velumine_share_finished(0);
            } else {
                console.warn("share: the share sheet refused (" + e + "); downloading the picture");
                Module._velumine_share_finished(download() ? 1 : 0);
            }
        });
        return 0;
    }
    return download() ? 1 : -1;
});

EM_JS(void, velumine_js_open_tab, (const char* url), {
    const link = UTF8ToString(url);
    if (window.velumine && window.velumine.scripted) {
        // A new tab would hide the page and stop its frames, and with them the script.
        console.log("review: the store page " + link + " is not opened in a scripted run");
        return;
    }
    const opened = window.open(link, "_blank", "noopener");
    // With "noopener" some browsers return null even when the tab opened; say what was asked.
    console.log("review: the store page " + link + (opened === null ? " was asked for in a new tab" : " opened"));
});

EM_JS(void, velumine_js_console, (const char* line), { console.log(UTF8ToString(line)); });

// The share sheet's answer: 1 when the player shared, 0 when not. A finished share is reported
// through the same work as the Java side's report.
extern "C" EMSCRIPTEN_KEEPALIVE void velumine_share_finished(int shared) {
    if (shared) JavaCallbacks::postEvent(events::kShareFinished);
    else engine::log("share: not shared");
}

NativeSupport* NativeSupport::getInstance() {
    static NativeSupport* instance = new NativeSupport();
    return instance;
}

int NativeSupport::getBannerHeight() {
    bridge::CallJournal::record("getBannerHeight");
    return engine::AdBanner::kDefaultHeight * kDevicePixelsPerUnit;
}

int NativeSupport::getBannerWidth() {
    bridge::CallJournal::record("getBannerWidth");
    return engine::AdBanner::kDefaultWidth * kDevicePixelsPerUnit;
}

int NativeSupport::getDeviceHeight() {
    bridge::CallJournal::record("getDeviceHeight");
    return kDeviceHeight;
}

void NativeSupport::viewInter() {
    bridge::CallJournal::record("viewInter");
    velumine_js_console("interstitial: none in the browser");
}

void NativeSupport::openReview() {
    bridge::CallJournal::record("openReview");
    velumine_js_open_tab(BuildConfig::kStoreLink);
}

void NativeSupport::openTwitter_json(const char* imagePath, const char* text) {
    bridge::CallJournal::record("openTwitter_json", {imagePath, text});
    std::vector<unsigned char> bytes;
    if (!imagePath || !readWhole(imagePath, bytes) || bytes.empty()) {
        // As on the desktop, a picture that cannot be read is a failed share: nothing reported.
        engine::log("share: cannot read the picture %s", orEmpty(imagePath));
        return;
    }
    std::string path = imagePath;
    std::string name = path.substr(path.find_last_of('/') + 1);
    int how = velumine_js_share(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), orEmpty(text));
    if (how == 1) JavaCallbacks::postEvent(events::kShareFinished);  // downloaded: done at once
    else if (how < 0) engine::log("share: the picture could be neither shared nor downloaded");
}

void NativeSupport::sendAnalyticsScreen(const char* name) {
    bridge::CallJournal::record("sendAnalyticsScreen", {name});
    std::string line = std::string("analytics: screen ") + orEmpty(name);
    velumine_js_console(line.c_str());
}
