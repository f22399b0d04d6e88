// The species means in the orders the pair sweeps and the letters walk them.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace taxweight::methods {

// A finite mean and its species.
struct SortedMean {
  float value = 0.0f;
  std::size_t species = 0;
};

// The means of a character by kind: the finite ones sorted ascending (equal
// means in any order), the species of the infinite and the NaN ones apart.
struct MeansByValue {
  std::vector<SortedMean> finite;
  std::vector<std::size_t> infinite;      // species, ascending
  std::vector<std::size_t> not_a_number;  // species, ascending
};
MeansByValue means_by_value(std::span<const float> means);

// The species by mean, highest first, equal means by species, NaN last: the
// order in which the letters are given.
std::vector<std::size_t> mean_order(std::span<const float> means);

}  // namespace taxweight::methods
