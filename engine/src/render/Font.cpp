// Which font file text is drawn with, the faces opened from it per pixel size (by the back end's
// FontFace), and the UTF-8 clean-up every text passes through before it is laid out.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "FontFace.h"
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

// Lives for the whole process (never destroyed), like the font back end itself.
struct FontLibrary {
    std::string explicitFile;
    bool systemLooked = false;
    FontFile system;
    FontFile open;  // the file the fonts below come from
    std::map<int, std::unique_ptr<FontFace>> bySize;
    uint64_t generation = 1;
    std::set<std::string> reported;  // files already logged as unusable

    static FontLibrary& get() {
        static FontLibrary* library = new FontLibrary();
        return *library;
    }

    const FontFile& systemFont() {
        if (!systemLooked) {
            systemLooked = true;
            SystemFont found = findSystemFont();
            system = {found.path, found.index};
        }
        return system;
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

    void closeAll() { bySize.clear(); }

    FontFace* font(int pixelSize) {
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
        if (it != bySize.end()) return it->second.get();
        std::string error;
        std::unique_ptr<FontFace> f = openFontFace(open.path, open.index, pixelSize, error);
        if (!f) {
            if (reported.insert(open.path).second) log("font: cannot open \"%s\": %s", open.path.c_str(), error.c_str());
            return nullptr;
        }
        return (bySize[pixelSize] = std::move(f)).get();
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

FontFace* fontForPixelSize(int pixelSize) { return FontLibrary::get().font(std::clamp(pixelSize, 1, 512)); }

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
