// The degree of a measured character: a one-way analysis of variance with
// the species as treatments, and the Tukey comparison of every pair of
// species means with the least significant difference
//   dms = q * sqrt(residual mean square) / sqrt(specimens per species).
// D is five times the share of pairs whose means differ by more than dms.
//
// A plain function of the measurements: the dialogue and the data files call
// it alike.
#pragma once

#include <cstdint>
#include <span>

namespace taxweight::weighting {

// The degrees of freedom of the analysis of variance: total, between the
// species and residual.
struct DegreesOfFreedom {
  std::int32_t gltot = 0, glcol = 0, glres = 0;
};
// Precondition: nuto * nex fits 32 bits.
DegreesOfFreedom degrees_of_freedom(std::int32_t nuto, std::int32_t nex);

// The quantities of the method for one character.
struct ContinuousDegree {
  DegreesOfFreedom gl;
  float rnex = 0.0f, rnuto = 0.0f;  // the counts in single precision
  float somat = 0.0f;               // grand sum of the measurements
  float soma2t = 0.0f;              // grand sum of their squares
  float fc = 0.0f;                  // correction factor
  float sqdtot = 0.0f, soma2c = 0.0f, sqdcol = 0.0f, sqdres = 0.0f;  // sums of squares
  float varres = 0.0f;                                               // residual mean square
  float dpres = 0.0f;                                                // residual standard deviation
  float dms = 0.0f;       // the least significant difference of the Tukey test
  std::int64_t cont = 0;  // pairs compared
  float zsoma = 0.0f;     // pairs alike: means no further apart than dms
  float num = 0.0f, den = 0.0f;
  float d = 0.0f;
};

// The measurements of one character: `species[j - 1]` holds the `nex`
// measurements of species j in entry order. `nuto` and `nex` are the counts
// as the user gave them (0 or less gives a degenerate design, not a stop).
struct MeasuredCharacter {
  std::int32_t nuto = 0;
  std::int32_t nex = 0;
  float qtukey = 0.0f;  // the table value q of the Tukey test
  std::span<const std::span<const float>> species;
};

// The analysis of variance and the pair comparison. `somac` and `mediacol`
// receive the sum and the mean of each species.
// Preconditions: species, somac and mediacol have max(nuto, 0) entries, each
// species max(nex, 0) measurements, and nuto * nex fits 32 bits.
ContinuousDegree continuous_degree(const MeasuredCharacter& character, std::span<float> somac,
                                   std::span<float> mediacol);

// Whether two species means count as alike: their difference, in extended
// precision rounded to single precision, is no more than `dms`. A difference
// equal to dms counts; a NaN never does.
bool means_alike(float a, float b, float dms);

// The number of pairs of `means` that count as alike.
std::int64_t pairs_alike(std::span<const float> means, float dms);

}  // namespace taxweight::weighting
