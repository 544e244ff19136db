// The browser's record of the calls the game made to its Java side, in the lines the desktop's
// Java journal writes: "call NAME ARG...", each argument with backslashes, newlines, carriage
// returns and tabs written as \\, \n, \r and \t. The script driver's `print calls` reads it, so a
// run in the browser and one on the desktop print the same transcript. Engine thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace bridge {

class CallJournal {
public:
    // Appends one line; a null argument is written as "".
    static void record(const char* name, std::initializer_list<const char*> args = {});
    // The lines recorded since the last take(), oldest first.
    static std::vector<std::string> take();
};

}  // namespace bridge
