// The launcher's script-line parser: any bytes as a script, each line read and checked.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ScriptLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view script(reinterpret_cast<const char*>(data), size);
    while (!script.empty()) {
        const std::size_t end = script.find('\n');
        desktop::ScriptCommand command;
        const std::string_view line = script.substr(0, end);
        const std::string why = desktop::parseScriptLine(line, command);
        // A line taken as no command at all holds nothing but blanks before its comment.
        if (why.empty() && command.kind == desktop::ScriptCommand::Kind::None)
            for (char c : line.substr(0, line.find('#')))
                if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') __builtin_trap();
        if (end == std::string_view::npos) break;
        script.remove_prefix(end + 1);
    }
    return 0;
}
