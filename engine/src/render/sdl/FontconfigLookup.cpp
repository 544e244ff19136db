// The desktop's Chinese font: asked of fontconfig ("WenQuanYi Micro Hei", else "Noto Sans CJK
// SC", else the closest match for Chinese), with the answer remembered between runs.
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "../FontFace.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/RuntimeLibrary.h"

namespace engine {

namespace {

// The fontconfig functions the lookup calls, from the library loaded at the first lookup that
// the memo cannot answer (most starts do not load fontconfig at all).
struct Fontconfig {
    decltype(&::FcInitLoadConfigAndFonts) initLoadConfigAndFonts = nullptr;
    decltype(&::FcConfigDestroy) configDestroy = nullptr;
    decltype(&::FcNameParse) nameParse = nullptr;
    decltype(&::FcPatternAddString) patternAddString = nullptr;
    decltype(&::FcConfigSubstitute) configSubstitute = nullptr;
    decltype(&::FcDefaultSubstitute) defaultSubstitute = nullptr;
    decltype(&::FcFontMatch) fontMatch = nullptr;
    decltype(&::FcPatternDestroy) patternDestroy = nullptr;
    decltype(&::FcPatternGetString) patternGetString = nullptr;
    decltype(&::FcPatternGetInteger) patternGetInteger = nullptr;
    decltype(&::FcPatternGetCharSet) patternGetCharSet = nullptr;
    decltype(&::FcCharSetHasChar) charSetHasChar = nullptr;
};

// Null, with a log line, when the library or one of its functions cannot be had.
const Fontconfig* fontconfig() {
    static const Fontconfig* loaded = []() -> const Fontconfig* {
        std::string error;
        const RuntimeLibrary lib = RuntimeLibrary::open("libfontconfig.so.1", error);
        static Fontconfig fc;
        const bool all = lib && lib.find(fc.initLoadConfigAndFonts, "FcInitLoadConfigAndFonts") &&
                         lib.find(fc.configDestroy, "FcConfigDestroy") && lib.find(fc.nameParse, "FcNameParse") &&
                         lib.find(fc.patternAddString, "FcPatternAddString") &&
                         lib.find(fc.configSubstitute, "FcConfigSubstitute") &&
                         lib.find(fc.defaultSubstitute, "FcDefaultSubstitute") &&
                         lib.find(fc.fontMatch, "FcFontMatch") && lib.find(fc.patternDestroy, "FcPatternDestroy") &&
                         lib.find(fc.patternGetString, "FcPatternGetString") &&
                         lib.find(fc.patternGetInteger, "FcPatternGetInteger") &&
                         lib.find(fc.patternGetCharSet, "FcPatternGetCharSet") &&
                         lib.find(fc.charSetHasChar, "FcCharSetHasChar");
        if (!all) {
            log("font: fontconfig cannot be loaded (%s)", error.empty() ? "a function is missing" : error.c_str());
            return nullptr;
        }
        return &fc;
    }();
    return loaded;
}

struct FontconfigLookup {
    SystemFont find() {
        // fontconfig reads its configuration and every font's description before it answers
        // (milliseconds at each start); its answer is remembered in the cache folder and reused
        // while that font file is unchanged.
        const std::string memo = FileUtils::getInstance()->getCachePath() + kFontMemo;
        if (readMemo(memo)) return system;
        askFontconfig();
        if (!system.path.empty()) writeMemo(memo);
        return system;
    }

    SystemFont system;

    // The memo: the font file, its face index, its size and modification time, and whether it has
    // Chinese. Refused when the file is not exactly that any more.
    static constexpr const char* kFontMemo = "system-font.txt";
    bool systemHasChinese = true;

    static bool stampOf(const std::string& path, long long& size, long long& time) {
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        size = static_cast<long long>(st.st_size);
        time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        return true;
    }

    bool readMemo(const std::string& memo) {
        std::ifstream in(memo);
        std::string path;
        long index = 0;
        long long size = -1, time = -1, nowSize = 0, nowTime = 0;
        int chinese = 1;
        if (!std::getline(in, path) || !(in >> index >> size >> time >> chinese)) return false;
        if (!stampOf(path, nowSize, nowTime) || nowSize != size || nowTime != time) return false;
        system = {path, index};
        systemHasChinese = chinese != 0;
        if (!systemHasChinese) log("font: no Chinese font installed; using \"%s\"", system.path.c_str());
        return true;
    }

    void writeMemo(const std::string& memo) {
        long long size = 0, time = 0;
        if (!stampOf(system.path, size, time)) return;
        std::string text = system.path + "\n" + std::to_string(system.index) + " " + std::to_string(size) + " " +
                           std::to_string(time) + " " + (systemHasChinese ? "1" : "0") + "\n";
        // A folder that cannot be written only means asking fontconfig again next time.
        FileUtils::writeFileAtomically(memo, text);
    }

    void askFontconfig() {
        const Fontconfig* fc = fontconfig();
        if (!fc) return;
        // A configuration of our own, dropped after the one lookup: fontconfig's process-wide
        // one would stay allocated until exit.
        FcConfig* config = fc->initLoadConfigAndFonts();
        if (!config) {
            log("font: fontconfig cannot start");
            return;
        }
        FcPattern* pattern = fc->nameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn"));
        if (!pattern) {
            fc->configDestroy(config);
            return;
        }
        for (const char* family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC"})
            fc->patternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        fc->configSubstitute(config, pattern, FcMatchPattern);
        fc->defaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = fc->fontMatch(config, pattern, &result);
        fc->patternDestroy(pattern);
        if (!match) {
            log("font: fontconfig finds no font");
            fc->configDestroy(config);
            return;
        }
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* chars = nullptr;
        if (fc->patternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            system.path = reinterpret_cast<const char*>(file);
            if (fc->patternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) system.index = index;
            // The closest match may still lack Chinese; say so rather than show boxes silently.
            if (fc->patternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                !fc->charSetHasChar(chars, 0x4E2D)) {
                systemHasChinese = false;
                log("font: no Chinese font installed; using \"%s\"", system.path.c_str());
            }
        }
        fc->patternDestroy(match);
        fc->configDestroy(config);
    }
};

}  // namespace

SystemFont findSystemFont() { return FontconfigLookup().find(); }

}  // namespace engine
