// Which font file text is drawn with, the fonts opened from it per pixel size, and the UTF-8
// clean-up every text passes through before SDL_ttf sees it.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <fstream>
#include <set>

#include <sys/stat.h>

#include "TextRenderer.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/Utf8.h"
#include "engine/render/Font.h"
#include "engine/render/TextCache.h"

namespace engine {

namespace {

struct FontFile {
    std::string path;
    long index = 0;  // face inside a collection (.ttc)
    bool operator==(const FontFile&) const = default;
};

// Lives for the whole process (never destroyed), like SDL_ttf itself.
struct FontLibrary {
    bool ttfTried = false;
    bool ttfReady = false;
    std::string explicitFile;
    bool systemLooked = false;
    FontFile system;
    FontFile open;  // the file the fonts below come from
    std::map<int, TTF_Font*> bySize;
    uint64_t generation = 1;
    std::set<std::string> reported;  // files already logged as unusable

    static FontLibrary& get() {
        static FontLibrary* library = new FontLibrary();
        return *library;
    }

    bool ensureTtf() {
        if (!ttfTried) {
            ttfTried = true;
            ttfReady = TTF_WasInit() > 0 || TTF_Init() == 0;
            if (!ttfReady) log("font: SDL_ttf cannot start: %s", TTF_GetError());
        }
        return ttfReady;
    }

    const FontFile& systemFont() {
        if (systemLooked) return system;
        systemLooked = true;
        // fontconfig reads every font's description before it answers (milliseconds at each start);
        // its answer is remembered in the writable folder and reused while that file is unchanged.
        const std::string memo = FileUtils::getInstance()->getWritablePath() + kFontMemo;
        if (readMemo(memo)) return system;
        askFontconfig();
        if (!system.path.empty()) writeMemo(memo);
        return system;
    }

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
        // A configuration of our own, dropped after the one lookup: fontconfig's process-wide
        // one would stay allocated until exit.
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config) {
            log("font: fontconfig cannot start");
            return;
        }
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn"));
        if (!pattern) {
            FcConfigDestroy(config);
            return;
        }
        for (const char* family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC"})
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) {
            log("font: fontconfig finds no font");
            FcConfigDestroy(config);
            return;
        }
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* chars = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            system.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) system.index = index;
            // The closest match may still lack Chinese; say so rather than show boxes silently.
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && !FcCharSetHasChar(chars, 0x4E2D)) {
                systemHasChinese = false;
                log("font: no Chinese font installed; using \"%s\"", system.path.c_str());
            }
        }
        FcPatternDestroy(match);
        FcConfigDestroy(config);
    }

    // The last answer of currentFile() and what it was found with: every text asks, and looking
    // through the search folders costs a few file-system calls each time.
    struct Resolved {
        bool valid = false;
        std::string explicitFile, root;
        std::vector<std::string> search;
        FontFile file;
    } resolved;

    FontFile currentFile() {
        auto* files = FileUtils::getInstance();
        if (resolved.valid && resolved.explicitFile == explicitFile && resolved.root == files->getContentRoot() &&
            resolved.search == files->getSearchPaths())
            return resolved.file;
        FontFile file = lookUpFile();
        resolved = {true, explicitFile, files->getContentRoot(), files->getSearchPaths(), file};
        return file;
    }

    FontFile lookUpFile() {
        auto* files = FileUtils::getInstance();
        if (!explicitFile.empty()) {
            std::string path = files->fullPathForFilename(explicitFile);
            if (!path.empty()) return {path, 0};
            if (reported.insert("?" + explicitFile).second)
                log("font: \"%s\" not found; using the default font", explicitFile.c_str());
        }
        for (const char* name : {"font.ttf", "font.ttc", "font.otf"}) {
            std::string path = files->fullPathForFilename(name);
            if (!path.empty()) return {path, 0};
        }
        return systemFont();
    }

    void closeAll() {
        for (auto& [size, font] : bySize) TTF_CloseFont(font);
        bySize.clear();
    }

    TTF_Font* font(int pixelSize) {
        if (!ensureTtf()) return nullptr;
        FontFile file = currentFile();
        if (!(file == open)) {
            closeAll();
            open = file;
            ++generation;
        }
        if (open.path.empty()) {
            if (reported.insert("").second) log("font: no font file found; text is not drawn");
            return nullptr;
        }
        auto it = bySize.find(pixelSize);
        if (it != bySize.end()) return it->second;
        TTF_Font* f = TTF_OpenFontIndex(open.path.c_str(), pixelSize, open.index);
        if (!f) {
            if (reported.insert(open.path).second)
                log("font: cannot open \"%s\": %s", open.path.c_str(), TTF_GetError());
            return nullptr;
        }
        bySize[pixelSize] = f;
        return f;
    }
};


}  // namespace

void setFontFile(const std::string& path) {
    FontLibrary& lib = FontLibrary::get();
    if (lib.explicitFile == path) return;
    lib.explicitFile = path;
    ++lib.generation;  // labels lay out again, and the next lookup reopens from the right file
}

std::string currentFontFile() {
    FontLibrary& lib = FontLibrary::get();
    return lib.currentFile().path;
}

TTF_Font* fontForPixelSize(int pixelSize) { return FontLibrary::get().font(std::clamp(pixelSize, 1, 512)); }

uint64_t fontGeneration() { return FontLibrary::get().generation; }

int fontPixelSize(float points) {
    if (!(points > 0.f)) return 1;  // also NaN
    return std::clamp(int(std::lround(std::min(points, 512.f))), 1, 512);
}

Size measureText(const std::string& text, float fontSize, float wrapWidth) {
    std::shared_ptr<const TextLayout> layout = TextCache::get().layout(sanitizeUtf8(text), fontPixelSize(fontSize), wrapWidth);
    return {float(layout->width), float(layout->height)};
}

std::vector<std::string> wrapText(const std::string& text, float fontSize, float wrapWidth, const std::string& breakAs) {
    TextLayout layout;
    const std::string whole = sanitizeUtf8(breakAs);
    if (!layoutText(sanitizeUtf8(text), fontPixelSize(fontSize), wrapWidth, layout, whole.empty() ? nullptr : &whole))
        return {};
    return layout.lines;
}

std::string sanitizeUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            if (b == '\n' || (b >= 0x20 && b != 0x7F)) {
                out += char(b);
            } else if (b == '\t') {
                out += ' ';
            }
            ++i;
            continue;
        }
        int len = 0;
        uint32_t cp = 0, min = 0;
        if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; min = 0x10000; }
        if (len == 0) {  // a stray continuation byte or a byte never used in UTF-8
            appendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        int got = 1;
        while (got < len && i + got < n && (s[i + got] & 0xC0) == 0x80) {
            cp = (cp << 6) | (s[i + got] & 0x3F);
            ++got;
        }
        if (got < len) {
            if (i + got == n) break;  // cut off at the end: drop the unfinished character
            appendUtf8(out, 0xFFFD);      // broken in the middle: one replacement, go on after it
            i += got;
            continue;
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            appendUtf8(out, 0xFFFD);  // overlong, surrogate or out of range
        } else if (cp >= 0x80 && cp < 0xA0) {
            // C1 control characters: nothing to draw
        } else {
            appendUtf8(out, cp);
        }
        i += len;
    }
    return out;
}

}  // namespace engine
