// Line breaking on the desktop: ICU's rules.
#include "../LineBreaks.h"

#include <unicode/uchar.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/uvernum.h>

#include <string>

#include "engine/platform/Log.h"
#include "engine/platform/RuntimeLibrary.h"

namespace engine {

namespace {

// A macro's expansion as a string: ICU's function names carry its version (ubrk_open_72).
#define VELUMINE_TEXT(x) #x
#define VELUMINE_ICU_NAME(x) VELUMINE_TEXT(x)

// The ICU functions used, from the library loaded at the first text that needs a line break or a
// punctuation class (a start whose first screen has no such text does not load ICU at all).
struct Icu {
    decltype(&::ubrk_open) open = nullptr;
    decltype(&::ubrk_close) close = nullptr;
    decltype(&::ubrk_following) following = nullptr;
    decltype(&::ubrk_next) next = nullptr;
    decltype(&::ubrk_setText) setText = nullptr;
    decltype(&::ubrk_setUText) setUText = nullptr;
    decltype(&::utext_openUTF8) openUTF8 = nullptr;
    decltype(&::utext_close) closeText = nullptr;
    decltype(&::u_errorName) errorName = nullptr;
    decltype(&::u_ispunct) isPunct = nullptr;
    UBreakIterator* lines = nullptr;  // one line-break iterator for the process, never closed
};

// Null, with one log line, when ICU or its line rules cannot be had. Opening the iterator loads
// ICU's rules, which is far dearer than breaking a page.
const Icu* icu() {
    static const Icu* loaded = []() -> const Icu* {
        std::string error;
        const RuntimeLibrary lib = RuntimeLibrary::open("libicuuc.so." VELUMINE_ICU_NAME(U_ICU_VERSION_MAJOR_NUM), error);
        static Icu api;
        bool all = lib && lib.find(api.open, VELUMINE_ICU_NAME(ubrk_open)) &&
                   lib.find(api.close, VELUMINE_ICU_NAME(ubrk_close)) &&
                   lib.find(api.following, VELUMINE_ICU_NAME(ubrk_following)) &&
                   lib.find(api.next, VELUMINE_ICU_NAME(ubrk_next)) &&
                   lib.find(api.setText, VELUMINE_ICU_NAME(ubrk_setText)) &&
                   lib.find(api.setUText, VELUMINE_ICU_NAME(ubrk_setUText)) &&
                   lib.find(api.openUTF8, VELUMINE_ICU_NAME(utext_openUTF8)) &&
                   lib.find(api.closeText, VELUMINE_ICU_NAME(utext_close)) &&
                   lib.find(api.errorName, VELUMINE_ICU_NAME(u_errorName)) &&
                   lib.find(api.isPunct, VELUMINE_ICU_NAME(u_ispunct));
        if (!all) {
            log("text: ICU cannot be loaded (%s); lines break between any characters",
                error.empty() ? "a function is missing" : error.c_str());
            return nullptr;
        }
        UErrorCode status = U_ZERO_ERROR;
        api.lines = api.open(UBRK_LINE, "zh", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            log("text: no line breaking rules (%s); lines break between any characters", api.errorName(status));
            if (api.lines) api.close(api.lines);
            api.lines = nullptr;
        }
        return &api;
    }();
    return loaded;
}

// Without ICU's rules: after every character.
std::vector<std::size_t> everyCharacter(const std::string& s) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && i > 0) out.push_back(i);
    if (!s.empty()) out.push_back(s.size());
    return out;
}

}  // namespace

std::vector<std::size_t> lineBreakOffsets(const std::string& paragraph) {
    if (paragraph.empty()) return {};
    const Icu* api = icu();
    if (!api || !api->lines) return everyCharacter(paragraph);
    UBreakIterator* it = api->lines;
    UErrorCode status = U_ZERO_ERROR;
    // A UTF-8 text: the iterator's positions are byte offsets into the paragraph.
    UText* text = api->openUTF8(nullptr, paragraph.data(), static_cast<int64_t>(paragraph.size()), &status);
    api->setUText(it, text, &status);
    if (U_FAILURE(status)) {
        api->closeText(text);
        return everyCharacter(paragraph);
    }
    std::vector<std::size_t> out;
    for (int32_t at = api->following(it, 0); at != UBRK_DONE; at = api->next(it))
        out.push_back(static_cast<std::size_t>(at));
    // The iterator must not keep pointing at text that is about to go.
    UErrorCode ignored = U_ZERO_ERROR;
    static const char16_t kNothing[1] = {0};
    api->setText(it, reinterpret_cast<const UChar*>(kNothing), 0, &ignored);
    api->closeText(text);
    if (out.empty() || out.back() != paragraph.size()) out.push_back(paragraph.size());
    return out;
}

bool isPunctuation(uint32_t cp) {
    const Icu* api = icu();
    return api && api->isPunct(static_cast<UChar32>(cp));
}

}  // namespace engine
