#include "Numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace desktop {

bool parseInteger(std::string_view word, int64_t& out) {
    if (word.empty()) return false;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parseNumber(std::string_view word, double& out) {
    if (word.empty()) return false;
#if defined(__EMSCRIPTEN__)
    // The browser build's C++ library has no floating-point from_chars. strtod (which reads '.'
    // in any locale there) also takes a leading '+' and hexadecimal, which from_chars refuses.
    if (word[0] == '+' || word.find_first_of("xX") != std::string_view::npos) return false;
    std::string copy(word);
    char* end = nullptr;
    errno = 0;
    out = std::strtod(copy.c_str(), &end);
    return errno != ERANGE && end == copy.c_str() + copy.size() && std::isfinite(out);
#else
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(out);
#endif
}

}  // namespace desktop
