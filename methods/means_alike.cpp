// The method's comparison of two means, and the count of pairs alike by
// testing every pair.
// Tested in tests/methods/means_alike_test.cpp, tests/methods/letter_groups_test.cpp,
// tests/methods/pair_sweep_test.cpp, tests/methods/unequal_counts_test.cpp.
#include "methods/means_alike.h"

#include "methods/extended.h"

namespace taxweight::methods {

bool means_alike_in_extended(float a, float b, float lsd) {
  return abs(Extended(a) - Extended(b)).to_float() <= lsd;
}

std::int64_t pairs_alike(std::span<const float> means, float lsd) {
  // Pairs (1,2), (1,3), ..., (n-1,n).
  std::int64_t alike = 0;
  for (std::size_t j = 0; j < means.size(); ++j) {
    for (std::size_t jk = j + 1; jk < means.size(); ++jk) {
      if (means_alike(means[j], means[jk], lsd)) ++alike;
    }
  }
  return alike;
}

}  // namespace taxweight::methods
