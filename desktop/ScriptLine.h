// One line of a launcher script read and checked in full, before anything acts on it: the command
// and its arguments, each within its range. What only the running game can tell (whether a PATH
// matches, whether an entry point exists, where the clock stands) is left to the driver.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace desktop {

struct ScriptCommand {
    enum class Kind { None, Frames, Wait, Clock, Touch, Tap, Background, Foreground, Quit, Java, Set, Print, Screenshot, Key };
    enum class Phase { Down, Move, Up, Cancel };
    enum class Type { Bool, Int, Float, Double };

    Kind kind = Kind::None;  // None: a blank or comment line
    int64_t count = 0;       // frames: N; set int: the value
    double a = 0, b = 0;     // frames: DT; wait: S; clock: S or T; touch: X and Y; set float/double
    bool relative = false;   // clock +S or -S (a is then signed)
    bool flag = false;       // set bool: the value
    Phase phase = Phase::Down;
    Type type = Type::Int;   // set, print key
    std::string what;        // print: the read-out (scene, text, node, key, money, ...)
    std::string arg;         // tap, print text/node: PATH; java, key: NAME; set, print key: KEY; screenshot: FILE
};

constexpr int64_t kMostFrames = 10'000'000;  // about 46 hours of 1/60 s frames
constexpr double kFrameSeconds = 1.0 / 60.0;

// Reads one line ('#' starts a comment). Returns "" with `out` filled, or why the line is refused
// (a NUL byte, an unknown command, a bad or missing argument).
std::string parseScriptLine(std::string_view line, ScriptCommand& out);

}  // namespace desktop
