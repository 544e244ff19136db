// A settings key with its value type and default, so that every read and write of it agrees on
// both: a read or write with another type does not compile.
#pragma once

#include <cstdint>
#include <type_traits>

namespace engine {

// T is one of the store's value types: bool, int32_t, float or double.
template <typename T>
struct SettingKey {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
                      std::is_same_v<T, double>,
                  "the settings store keeps bool, int32_t, float or double");
    using Type = T;
    const char* name;  // a string that lives for the whole process
    T defaultValue;    // what a read gives for a key never written or written with another type
};

}  // namespace engine
