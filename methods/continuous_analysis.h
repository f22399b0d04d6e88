// The degree of a measured character: a one-way analysis of variance with
// the species as treatments, and the Tukey comparison of every pair of
// species means with the least significant difference
//   lsd = q * sqrt(residual mean square) / sqrt(specimens per species).
// D is five times the share of pairs whose means differ by more than the lsd.
//
// A plain function of the measurements: the dialogue and the data files call
// it alike. The names are the domain's; the method's own short names are
//   nuto species, nex specimens, qtukey q, gltot/glcol/glres df.total/
//   between/residual, rnex/rnuto specimen_count/species_count, somat
//   grand_sum, soma2t grand_squares, somac sums, mediacol means, fc
//   correction, sqdtot total_squares, soma2c species_squares, sqdcol
//   between_squares, sqdres residual_squares, varres residual_mean_square,
//   dpres residual_deviation, dms lsd, cont pairs, zsoma pairs_alike,
//   num/den numerator/denominator.
#pragma once

#include <cstdint>
#include <span>

#include "methods/sorted_means.h"

namespace taxweight::methods {

// The degrees of freedom of the analysis of variance.
struct DegreesOfFreedom {
  std::int32_t total = 0, between = 0, residual = 0;
};
// Precondition: species * specimens fits 32 bits.
DegreesOfFreedom degrees_of_freedom(std::int32_t species, std::int32_t specimens);

// The quantities of the method for one character.
struct ContinuousDegree {
  DegreesOfFreedom df;
  float specimen_count = 0.0f, species_count = 0.0f;  // the counts in single precision
  float grand_sum = 0.0f;                             // of the measurements
  float grand_squares = 0.0f;                         // grand sum of their squares
  float correction = 0.0f;                            // the correction factor
  float total_squares = 0.0f;                         // total sum of squares
  float species_squares = 0.0f;   // sum of each species' squared sum over its count
  float between_squares = 0.0f;   // between-species sum of squares
  float residual_squares = 0.0f;  // residual sum of squares
  float residual_mean_square = 0.0f;
  float residual_deviation = 0.0f;  // its square root
  float lsd = 0.0f;                 // the least significant difference of the Tukey test
  std::int64_t pairs = 0;           // pairs compared
  float pairs_alike = 0.0f;         // pairs whose means are no further apart than the lsd
  float numerator = 0.0f, denominator = 0.0f;
  float d = 0.0f;
};

// The measurements of one character: `measurements[j - 1]` holds the
// `specimens` measurements of species j in entry order. The counts are as
// the user gave them (0 or less gives a degenerate design, not a stop).
struct MeasuredCharacter {
  std::int32_t species = 0;
  std::int32_t specimens = 0;
  float q = 0.0f;  // the table value q of the Tukey test
  std::span<const std::span<const float>> measurements;
};

// The analysis of variance and the pair comparison. `sums` and `means`
// receive the sum and the mean of each species.
// Preconditions: measurements, sums and means have max(species, 0) entries,
// each species max(specimens, 0) measurements, and species * specimens fits
// 32 bits.
ContinuousDegree continuous_degree(const MeasuredCharacter& character, std::span<float> sums,
                                   std::span<float> means);
// The same, the means also left sorted in `sorted` (means_by_value) for
// what else compares them.
ContinuousDegree continuous_degree(const MeasuredCharacter& character, std::span<float> sums,
                                   std::span<float> means, MeansByValue& sorted);

}  // namespace taxweight::methods
