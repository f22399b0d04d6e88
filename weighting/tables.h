// The dialogue's fixed tables and their bounds, indexed from 1 as species,
// states and specimens are numbered.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "methods/design_limits.h"

namespace taxweight::weighting {

inline constexpr std::int32_t kMaxSpecies = methods::kMaxSpecies;  // the species table of a run
inline constexpr std::int32_t kMaxStates = kMaxSpecies;            // never more states than species
inline constexpr std::int32_t kMaxSpecimens = methods::kMaxSpecimens;

// The size of a table of `count` entries, for std::array.
constexpr std::size_t table_size(std::int32_t count) { return static_cast<std::size_t>(count); }

// Entry `number` of a table, counted from 1. Precondition: 1 <= number <= N.
template <typename T, std::size_t N>
constexpr T& entry(std::array<T, N>& table, std::int32_t number) {
  assert(number >= 1 && static_cast<std::size_t>(number) <= N);
  return table[static_cast<std::size_t>(number - 1)];
}
template <typename T, std::size_t N>
constexpr const T& entry(const std::array<T, N>& table, std::int32_t number) {
  assert(number >= 1 && static_cast<std::size_t>(number) <= N);
  return table[static_cast<std::size_t>(number - 1)];
}

}  // namespace taxweight::weighting
