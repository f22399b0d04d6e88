// The steps that the analysis of variance of equal and of unequal specimen
// counts share, each in extended precision from the stored floats and
// rounded to single precision on store.
#pragma once

#include <span>

namespace taxweight::methods {

// The grand sum of the measurements and the grand sum of their squares.
struct RunningSums {
  float grand_sum = 0.0f;
  float grand_squares = 0.0f;
};

// The three running sums, measurement by measurement in entry order
// (species by species): the grand sum, the grand sum of squares (the square
// not rounded first) and, into `sums`, the sum of each species.
// Precondition: sums.size() == measurements.size().
RunningSums running_sums(std::span<const std::span<const float>> measurements,
                         std::span<float> sums);

// The share of pairs alike as the method states it.
struct PairShare {
  float numerator = 0.0f;    // 2 x pairs alike
  float denominator = 0.0f;  // (species - 1) x species
  float d = 0.0f;            // (1 - numerator / denominator) x 5
};

// The degree from the pairs alike (counted exactly, rounded once to single
// precision by the caller) and the species count in single precision.
PairShare pair_share(float pairs_alike, float species_count);

}  // namespace taxweight::methods
