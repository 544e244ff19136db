// Plays a script against the running app: one command per line (frames, touches, taps, keys, the
// lifecycle, Java entry points, settings, read-outs, screenshots), read-outs on an output stream.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "ScriptLine.h"


namespace engine {
class LogCapture;
class Node;
}

namespace desktop {

class Host;

class ScriptDriver {
public:
    // `host` has started. `log` captures the run's log lines from before the launch; not owned.
    // Read-outs go to `out`, errors to `err`.
    ScriptDriver(Host& host, engine::LogCapture& log, std::ostream& out, std::ostream& err);

    // Runs the lines of `in` in order. Each line is checked in full before it acts, so a bad one
    // changes nothing. Returns 0 at the end of the script or at `quit` (or when the window is
    // closed), each of which ends the run through the background step as a phone ends an app;
    // 2 at the first bad line (or when the script cannot be read on) after printing
    // "error: line N: WHY" on `err`, with nothing more run.
    int run(std::istream& in);

private:
    // Each returns "" when the command ran, else why it was refused.
    std::string runCommand(const ScriptCommand& c);
    std::string runFrames(int64_t count, double dt);
    std::string wait(double seconds);
    std::string clock(const ScriptCommand& c);
    std::string touch(const ScriptCommand& c);
    std::string tap(const std::string& path);
    std::string set(const ScriptCommand& c);
    std::string print(const ScriptCommand& c);
    std::string printText(const std::string& path);
    std::string printNode(const std::string& path);
    std::string printKey(const ScriptCommand& c);
    // The node PATH names in the running scene, or null with `why` set.
    engine::Node* find(const std::string& path, std::string& why);

    Host& host_;
    engine::LogCapture& log_;
    std::ostream& out_;
    std::ostream& err_;
    bool quit_ = false;
    bool windowClosed_ = false;
};

}  // namespace desktop
