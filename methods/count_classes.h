// The species of a character by their distinct specimen counts: under the
// Tukey-Kramer form a pair's lsd depends only on the two counts.
// Tested in tests/methods/count_classes_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace taxweight::methods {

struct CountClasses {
  std::vector<std::int32_t> distinct;   // the distinct counts, ascending
  std::vector<std::size_t> species_of;  // how many species have each
  std::vector<std::uint32_t> class_of;  // the class of each species
};

// The classes of `counts`, one per species. Counts within a span of 2^16
// (any design of real specimens) are classed through a table indexed by the
// count, in two passes over the species; wider ones by sorting the counts.
CountClasses count_classes(std::span<const std::int32_t> counts);
// The same by sorting the counts: the general path.
CountClasses count_classes_by_sort(std::span<const std::int32_t> counts);

}  // namespace taxweight::methods
