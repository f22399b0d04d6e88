// The method's comparison of two species means: alike when their
// difference is no more than the least significant difference.
#pragma once

#include <cstdint>
#include <span>

namespace taxweight::methods {

// Whether two species means count as alike: their difference, in extended
// precision rounded to single precision, is no more than `lsd`. A difference
// equal to the lsd counts; a NaN never does.
bool means_alike(float a, float b, float lsd);

// The number of pairs of `means` that count as alike, every pair tested
// (pairs_alike_sorted of methods/pair_sweep.h counts them in O(K log K)).
std::int64_t pairs_alike(std::span<const float> means, float lsd);

}  // namespace taxweight::methods
