// The degree of a measured character whose species have different numbers
// of measured specimens: the one-way analysis of variance with the species
// as treatments and the Tukey-Kramer form of the least significant
// difference, for species i and j measured n_i and n_j times
//   lsd_ij = q sqrt(residual mean square / 2 (1/n_i + 1/n_j)).
//
// N measurements in all, k species; residual df N - k. The steps, each in
// extended precision from the stored floats and rounded to single precision
// on store, in entry order (species by species, each species' measurements
// in order), as for equal counts:
//   grand_sum, grand_squares, sum_i   running sums (squares not rounded first)
//   n_i                    the count in single precision (exact to 2^24)
//   mean_i                 sum_i / n_i
//   correction             grand_sum^2 / N, N the integer count
//   total_squares          grand_squares - correction
//   species_squares        sum over i of sum_i^2 / n_i, in species order,
//                          each quotient added unrounded
//   between_squares        species_squares - correction
//   residual_squares       total_squares - between_squares, below 0 taken as 0
//   residual_mean_square   residual_squares / (N - k)
//   residual_deviation     its square root
//   lsd_ij                 pair_lsd(q, residual_deviation, n_i, n_j)
//   pairs_alike            pairs with means_alike(mean_i, mean_j, lsd_ij),
//                          counted in 64 bits and rounded once
//   numerator, denominator 2 x pairs_alike, (k - 1) x k
//   d                      (1 - numerator / denominator) x 5
// With equal counts every step is that of continuous_degree, to the bit
// (the harmonic count of n and n is n).
#pragma once

#include <cstdint>
#include <span>

#include "methods/class_passes.h"
#include "methods/continuous_analysis.h"
#include "methods/sorted_means.h"

namespace taxweight::methods {

// The quantities of the method for one character of unequal counts.
struct UnequalCountsDegree {
  std::int32_t measurements = 0;  // N
  std::int32_t species = 0;       // k
  DegreesOfFreedom df;            // N - 1, k - 1, N - k
  float q = 0.0f;                 // the table value q for k species and N - k df
  float grand_sum = 0.0f;
  float grand_squares = 0.0f;
  float correction = 0.0f;
  float total_squares = 0.0f;
  float species_squares = 0.0f;
  float between_squares = 0.0f;
  float residual_squares = 0.0f;
  float residual_mean_square = 0.0f;
  float residual_deviation = 0.0f;
  float smallest_lsd = 0.0f, largest_lsd = 0.0f;  // over every pair (NaN for one species)
  std::int64_t pairs = 0;
  float pairs_alike = 0.0f;
  float numerator = 0.0f, denominator = 0.0f;
  float d = 0.0f;
};

// The measurements of one character: `measurements[j]` holds those of
// species j + 1 in entry order, as many as it has.
struct UnequalCountsCharacter {
  float q = 0.0f;  // of k species and N - k degrees of freedom
  std::span<const std::span<const float>> measurements;
};

// The analysis of variance and the Tukey-Kramer comparison of every pair.
// `sums` and `means` receive each species' sum and mean.
// Preconditions: sums and means have one entry a species, every species has
// at least 1 measurement (a species without any makes its mean and the sums
// of squares NaN, not a stop), and N fits 32 bits.
UnequalCountsDegree unequal_counts_degree(const UnequalCountsCharacter& character,
                                          std::span<float> sums, std::span<float> means);
// The same, the means also left sorted in `sorted` (means_by_value) for
// what else compares them.
UnequalCountsDegree unequal_counts_degree(const UnequalCountsCharacter& character,
                                          std::span<float> sums, std::span<float> means,
                                          MeansByValue& sorted);
// The same, also the passes over the count classes when the count took
// them (methods/class_passes.h), for the pair nearest its lsd.
UnequalCountsDegree unequal_counts_degree(const UnequalCountsCharacter& character,
                                          std::span<float> sums, std::span<float> means,
                                          MeansByValue& sorted, ClassPasses& passes);

}  // namespace taxweight::methods
