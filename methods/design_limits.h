// The largest design of one run of the dialogue: the species of its table
// and the specimens a species' answer can give. A study within them weighs
// to the same bits on both roads.
#pragma once

#include <cstdint>

namespace taxweight::methods {

inline constexpr std::int32_t kMaxSpecies = 100;    // the species table of a run
inline constexpr std::int32_t kMaxSpecimens = 999;  // the most a 3-column answer can say

}  // namespace taxweight::methods
