#include "PageLog.h"

#include <emscripten.h>

namespace web {

namespace {

// The page defines velumineLog (web/page.js); before it does, the console alone.
EM_JS(void, velumine_page_log, (const char* line, int error), {
    const text = UTF8ToString(line);
    if (typeof window !== 'undefined' && window.velumineLog) window.velumineLog(text, !!error);
    else if (error) console.error(text);
    else console.log(text);
});

}  // namespace

void appendPageLog(const std::string& line, bool error) { velumine_page_log(line.c_str(), error ? 1 : 0); }

PageLogBuffer::~PageLogBuffer() {
    if (!line_.empty()) appendPageLog(line_, error_);
}

void PageLogBuffer::put(char c) {
    if (c == '\n') {
        appendPageLog(line_, error_);
        line_.clear();
    } else {
        line_ += c;
    }
}

PageLogBuffer::int_type PageLogBuffer::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) put(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

std::streamsize PageLogBuffer::xsputn(const char* s, std::streamsize n) {
    for (std::streamsize i = 0; i < n; ++i) put(s[i]);
    return n;
}

// A flush sends no partial line: the page's log holds whole lines only.
int PageLogBuffer::sync() { return 0; }

}  // namespace web
