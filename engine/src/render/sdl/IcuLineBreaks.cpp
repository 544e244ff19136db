// Line breaking on the desktop: ICU's rules.
#include "../LineBreaks.h"

#include <unicode/uchar.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "engine/platform/Log.h"

namespace engine {

namespace {

// One line-break iterator for the process: opening one loads ICU's rules, which is far dearer
// than breaking a page. Never closed; ICU's data stays mapped for the process anyway.
UBreakIterator* iterator() {
    static UBreakIterator* it = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* made = ubrk_open(UBRK_LINE, "zh", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            log("text: no line breaking rules (%s); lines break between any characters", u_errorName(status));
            if (made) ubrk_close(made);
            return static_cast<UBreakIterator*>(nullptr);
        }
        return made;
    }();
    return it;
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
    UBreakIterator* it = iterator();
    if (!it) return everyCharacter(paragraph);
    UErrorCode status = U_ZERO_ERROR;
    // A UTF-8 text: the iterator's positions are byte offsets into the paragraph.
    UText* text = utext_openUTF8(nullptr, paragraph.data(), static_cast<int64_t>(paragraph.size()), &status);
    ubrk_setUText(it, text, &status);
    if (U_FAILURE(status)) {
        utext_close(text);
        return everyCharacter(paragraph);
    }
    std::vector<std::size_t> out;
    for (int32_t at = ubrk_following(it, 0); at != UBRK_DONE; at = ubrk_next(it))
        out.push_back(static_cast<std::size_t>(at));
    // The iterator must not keep pointing at text that is about to go.
    UErrorCode ignored = U_ZERO_ERROR;
    static const char16_t kNothing[1] = {0};
    ubrk_setText(it, reinterpret_cast<const UChar*>(kNothing), 0, &ignored);
    utext_close(text);
    if (out.empty() || out.back() != paragraph.size()) out.push_back(paragraph.size());
    return out;
}

bool isPunctuation(uint32_t cp) { return u_ispunct(static_cast<UChar32>(cp)); }

}  // namespace engine
