// The launcher's command line: what to run (window or headless, game or demo, a script), where
// the content and the writable folder are, and the virtual clock and random seed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace desktop {

struct Options {
    bool headless = false;
    bool demo = false;     // the demo scene instead of the game
    bool noJava = false;   // no JVM: every call to the Java side is a no-op
    bool verbose = false;  // in a window, log lines go to the terminal as well as to the log file
    std::string dataDir;   // writable folder; empty: the default (see usage())
    std::string resDir;    // content root, the folder holding res/; empty: defaultContentRoot()
    std::string script;    // script file, "-" for standard input, empty for none
    std::optional<double> clockStart;  // virtual clock start, seconds since the epoch
    std::optional<uint32_t> seed;
    int windowWidth = 0;   // window (or headless surface) size in pixels; 0: the default
    int windowHeight = 0;

    // Frame time and the settings are repeatable: a virtual clock and a seeded random source.
    bool virtualClock() const { return headless || !script.empty() || clockStart.has_value(); }
    bool seededRandom() const { return headless || !script.empty() || seed.has_value(); }
};

constexpr double kDefaultClockStart = 1767225600.0;  // 2026-01-01 00:00:00 UTC
constexpr uint32_t kDefaultSeed = 1;

enum class ParseResult { Run, Help, Version, Error };

// Fills `out` from argv. On Error, `error` says why in one line.
ParseResult parseOptions(int argc, const char* const* argv, Options& out, std::string& error);

// Checks what the options name on disk, once parsed: the content root must hold a res/ folder,
// the script (unless "-") must be a file that can be read. Makes the content root and the data
// folder absolute. False, with `error` saying why in one line, when something does not hold.
bool checkPaths(Options& options, std::string& error);

// The --help text: the options' lines (optionsHelp), the window's keys and the script commands.
std::string usage();
// One line or more per option, "  --name VALUE      what it does", from the same table the parser reads.
std::string optionsHelp();
// The --version line, "velumine 1.0.0" and a newline.
std::string versionLine();

// The content root beside the launcher: an installed share/velumine, else the source tree.
std::string defaultContentRoot();
// The desktop Java side's jar: an installed share/velumine/velumine.jar, else the one built.
std::string defaultJavaClassPath();
// The player's writable folder: $XDG_DATA_HOME/velumine or ~/.local/share/velumine.
std::string defaultDataDir();
// Memos that can be made again: $XDG_CACHE_HOME/velumine or ~/.cache/velumine ("" without either,
// which means the writable folder).
std::string defaultCacheDir();

}  // namespace desktop
