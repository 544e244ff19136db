// An output stream whose lines go to the page: each complete line is appended to the page's
// <pre id="velumine-log"> (the script's read-outs, its errors and its end) and to the console.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace web {

// Appends one line (no newline) to the page's log; `error` lines also go to console.error.
void appendPageLog(const std::string& line, bool error);

class PageLogBuffer : public std::streambuf {
public:
    explicit PageLogBuffer(bool error) : error_(error) {}
    ~PageLogBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void put(char c);

    bool error_;
    std::string line_;  // the line being written, sent at its newline
};

// The stream over a PageLogBuffer.
class PageLogStream : public std::ostream {
public:
    explicit PageLogStream(bool error) : std::ostream(nullptr), buffer_(error) { rdbuf(&buffer_); }

private:
    PageLogBuffer buffer_;
};

}  // namespace web
