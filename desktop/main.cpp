// velumine: plays the game in a window, or headless from a script (see --help).
#include <malloc.h>

#include <fstream>
#include <iostream>
#include <optional>

#include "DemoApplication.h"
#include "Host.h"
#include "Options.h"
#include "ScriptDriver.h"
#include "engine/platform/Log.h"

int main(int argc, char** argv) {
    // One heap for every thread: the few threads here allocate seldom, and a heap of their own
    // would keep the pictures the decoding workers made (and the main thread let go) apart from
    // the main thread's, some megabytes more at the peak.
    mallopt(M_ARENA_MAX, 1);
    desktop::Options options;
    std::string error;
    switch (desktop::parseOptions(argc, argv, options, error)) {
    case desktop::ParseResult::Help:
        std::cout << desktop::usage();
        return 0;
    case desktop::ParseResult::Version:
        std::cout << desktop::versionLine();
        return 0;
    case desktop::ParseResult::Error:
        std::cerr << "error: " << error << '\n';
        return 2;
    case desktop::ParseResult::Run:
        break;
    }
    if (!desktop::checkPaths(options, error)) {
        std::cerr << "error: " << error << '\n';
        return 2;
    }

    std::ifstream file;
    std::istream* script = nullptr;
    if (options.script == "-") {
        script = &std::cin;
    } else if (!options.script.empty()) {
        file.open(options.script, std::ios::binary);
        if (!file) {
            std::cerr << "error: --script '" << options.script << "' cannot be read\n";
            return 2;
        }
        script = &file;
    }

    // From before the launch, so `print log` also shows what the launch logged.
    std::optional<engine::LogCapture> log;
    if (script) log.emplace(false);

    desktop::Host host(options, options.demo ? desktop::createDemoApplication() : engine::createApplication());
    if (!host.start(error)) {
        std::cerr << "velumine: " << error << '\n';
        return 1;
    }
    if (!script) return host.runWindowLoop();
    desktop::ScriptDriver driver(host, *log, std::cout, std::cerr);
    return driver.run(*script);
}
