// The method's comparison of two species means: alike when their
// difference is no more than the least significant difference.
// Tested in tests/methods/means_alike_test.cpp.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "methods/extended.h"

namespace taxweight::methods {

// Whether two species means count as alike as the method states it: their
// difference, in extended precision rounded to single precision, is no
// more than `lsd`. A difference equal to the lsd counts; a NaN never does.
bool means_alike_in_extended(float a, float b, float lsd);

// The same verdict, most pairs decided by the difference in single
// precision. Both differences are the exact difference x = |a - b| rounded
// by a monotone rounding that leaves a float as it is, so:
//   - a float difference below the lsd means x < lsd (were x >= lsd, its
//     rounding would be >= lsd), and the method's difference is <= lsd;
//   - a float difference above the float next to the lsd means x is above
//     that float too, and so is the method's difference: the pair differs.
// Only a float difference of the lsd or the float after it is left to the
// extended comparison, as are an lsd that is not positive and finite and a
// NaN difference.
inline bool means_alike(float a, float b, float lsd) {
  if (lsd > 0.0f && lsd <= std::numeric_limits<float>::max()) {
    const float d = stored_float(std::fabs(stored_float(a - b)));
    if (d < lsd) return true;
    const float next = std::bit_cast<float>(std::bit_cast<std::uint32_t>(lsd) + 1);
    if (d > next) return false;
  }
  return means_alike_in_extended(a, b, lsd);
}

// The number of pairs of `means` that count as alike, every pair tested
// (pairs_alike_sorted of methods/pair_sweep.h counts them in O(K log K)).
std::int64_t pairs_alike(std::span<const float> means, float lsd);

}  // namespace taxweight::methods
