// A shared library opened when first needed rather than when the process starts, and the
// functions looked up in it: for the libraries a start does not need (the sound mixer, line
// breaking, the font lookup) or can load meanwhile (the text library), so a start does not pay
// for loading them.
#pragma once

#include <string>

namespace engine {

class RuntimeLibrary {
public:
    // Opens `soname` (never closed: code of it may still run on other threads at exit). Empty,
    // with `error` set, when it cannot be loaded.
    static RuntimeLibrary open(const std::string& soname, std::string& error);
    explicit operator bool() const { return handle_ != nullptr; }

    // Points `fn` at the function `symbol`; false (and `fn` null) when the library lacks it.
    template <typename Fn>
    bool find(Fn& fn, const char* symbol) const {
        fn = reinterpret_cast<Fn>(address(symbol));
        return fn != nullptr;
    }

private:
    void* address(const char* symbol) const;
    void* handle_ = nullptr;
};

}  // namespace engine
