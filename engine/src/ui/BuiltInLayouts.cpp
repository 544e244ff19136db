/*
 * Finds a built-in layout by its bare file name, comparing the table's entries in turn; the view
 * returned points into the table's own bytes.
 */
#include "BuiltInLayouts.h"

namespace engine {

std::string_view builtInLayout(std::string_view name) {
    // "ui/GameScene.csb" is looked up as "GameScene.csb"; a name without a slash stays whole.
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    for (std::size_t i = 0; i < kBuiltInLayoutCount; ++i)
        if (name == kBuiltInLayouts[i].name)
            return {reinterpret_cast<const char*>(kBuiltInLayouts[i].bytes), kBuiltInLayouts[i].size};
    return {};
}

}  // namespace engine
