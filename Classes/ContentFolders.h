// Where the shipped content sits under the content root: the search folders the game's file
// names are found in. The game, the launcher's demo, the test harness and the benchmarks all
// search this one list.
#pragma once

#include <string>
#include <vector>

// A bare name is looked up in these folders in order, then at the content root itself, which is
// how names carrying their folder ("res/ok.mp3") are found.
inline std::vector<std::string> contentSearchFolders() {
    return {"res", "res/scene", "res/layer", "res/font", "res/json", "res/sound"};
}
