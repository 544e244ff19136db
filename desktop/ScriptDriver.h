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

class ScriptHost;

class ScriptDriver {
public:
    // `host` has started. `log` captures the run's log lines from before the launch; not owned.
    // Read-outs go to `out`, errors to `err`.
    ScriptDriver(ScriptHost& host, engine::LogCapture& log, std::ostream& out, std::ostream& err);

    // Runs the lines of `in` in order. Each line is checked in full before it acts, so a bad one
    // changes nothing. Returns 0 at the end of the script or at `quit` (or when the window is
    // closed), each of which ends the run through the background step as a phone ends an app;
    // 2 at the first bad line (or when the script cannot be read on) after printing
    // "error: line N: WHY" on `err`, with nothing more run.
    int run(std::istream& in);

    // The same run in slices, for a host that must hand control back between frames (a browser's
    // animation frame): begin with the script (not owned; it must outlive the run), then step
    // until it returns false. Each step runs commands until `frameBudget` frames have run (a long
    // `frames` or `wait` goes on in the next step) or the run ends; status() is then run()'s.
    void begin(std::istream& in);
    bool step(int64_t frameBudget);
    int status() const { return status_; }
    // The run ended at `quit` (rather than at the script's end).
    bool quitRequested() const { return quit_; }

private:
    // Each returns "" when the command ran, else why it was refused.
    std::string runCommand(const ScriptCommand& c);
    // Queues frames; step() runs them, drawing only the last of the run.
    std::string runFrames(int64_t count, double dt);
    std::string wait(double seconds);
    // Runs up to `budget` queued frames; returns how many ran.
    int64_t runPendingFrames(int64_t budget);
    bool finish(int status);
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

    ScriptHost& host_;
    engine::LogCapture& log_;
    std::ostream& out_;
    std::ostream& err_;
    std::istream* in_ = nullptr;
    int lineNo_ = 0;
    int64_t pendingFrames_ = 0;  // frames of the current `frames` or `wait` still to run
    float pendingDt_ = 0.f;
    bool running_ = false;
    int status_ = 0;
    bool quit_ = false;
    bool windowClosed_ = false;
};

}  // namespace desktop
