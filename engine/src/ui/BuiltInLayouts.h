// The shipped layouts (res/**/*.csb), built into the library from res/ at build time: the copy a
// screen falls back on when its file is missing or cannot be read, so it keeps its widgets.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine {

struct BuiltInLayout {
    const char* name;  // the file's name without folders: "GameScene.csb"
    const unsigned char* bytes;
    std::size_t size;
};

extern const BuiltInLayout kBuiltInLayouts[];
extern const std::size_t kBuiltInLayoutCount;

// The built-in copy of the layout `name` (its folders, if any, are ignored), or an empty view
// when there is none.
std::string_view builtInLayout(std::string_view name);

}  // namespace engine
