// The degree of a measured character: analysis of variance and the Tukey
// comparison of all pairs of species means.
//
// Every step is evaluated in extended precision from the stored
// single-precision operands and rounded to single precision when stored.
// Degenerate designs give infinities and NaN, never a stop: with one specimen
// per species the residual mean square is 0/0, no pair counts, and D = 5.
// Tested in tests/methods/letter_groups_test.cpp, tests/methods/methods_test.cpp,
// tests/methods/pair_sweep_test.cpp, tests/methods/unequal_counts_test.cpp,
// tests/sweep/sweep_adapter.cpp.
#include "methods/continuous_analysis.h"

#include <cassert>
#include <cstddef>

#include "methods/anova_steps.h"
#include "methods/extended.h"
#include "methods/means_alike.h"
#include "methods/pair_lsd.h"
#include "methods/pair_sweep.h"
#include "methods/sorted_means.h"

namespace taxweight::methods {

namespace {

// From this many species the pairs alike are counted by the sorted sweep.
constexpr std::size_t kSweepFrom = 32;

// The analysis of variance down to the least significant difference.
void analysis_of_variance(const MeasuredCharacter& c, ContinuousDegree& r,
                          std::span<const float> somac, std::span<float> mediacol) {
  const Extended rnex(r.specimen_count);
  for (std::size_t j = 0; j < somac.size(); ++j) {
    mediacol[j] = (Extended(somac[j]) / rnex).to_float();
  }
  // Correction factor fc: the squared grand sum over the integer count of
  // measurements, the square not rounded first.
  const Extended somat(r.grand_sum);
  r.correction = ((somat * somat) / Extended(c.species * c.specimens)).to_float();
  r.total_squares = (Extended(r.grand_squares) - Extended(r.correction)).to_float();
  r.species_squares = 0.0f;
  for (const float sum : somac) {
    const Extended s(sum);
    r.species_squares = (Extended(r.species_squares) + (s * s) / rnex).to_float();
  }
  r.between_squares = (Extended(r.species_squares) - Extended(r.correction)).to_float();
  r.residual_squares = (Extended(r.total_squares) - Extended(r.between_squares)).to_float();
  // A sum of squares cannot be negative. When no species varies, the
  // single-precision running sums can still cancel to slightly below zero
  // (-31 for species measured all alike); its root would be NaN, and no pair
  // would count as alike. Taken as 0, as for a design whose sums cancel
  // exactly. A NaN and both zeros stay as they are.
  if (r.residual_squares < 0.0f) r.residual_squares = 0.0f;
  r.residual_mean_square = (Extended(r.residual_squares) / Extended(r.df.residual)).to_float();
  r.residual_deviation = sqrt(Extended(r.residual_mean_square)).to_float();
  // dms = q * s_res / sqrt(n): sqrt(n) rounded to single precision first,
  // the product not.
  const float root_n = sqrt(rnex).to_float();
  r.lsd = ((Extended(c.q) * Extended(r.residual_deviation)) / Extended(root_n)).to_float();
}

}  // namespace

DegreesOfFreedom degrees_of_freedom(std::int32_t species, std::int32_t specimens) {
  DegreesOfFreedom df;
  df.total = species * specimens - 1;
  df.between = species - 1;
  df.residual = df.total - df.between;  // species (specimens - 1)
  return df;
}

namespace {

ContinuousDegree degree(const MeasuredCharacter& c, std::span<float> sums, std::span<float> means,
                        MeansByValue* sorted) {
  const std::size_t species = c.species > 0 ? static_cast<std::size_t>(c.species) : 0;
  assert(c.measurements.size() == species && sums.size() == species && means.size() == species);
  ContinuousDegree r;
  r.specimen_count = to_float(std::int64_t{c.specimens});
  r.species_count = to_float(std::int64_t{c.species});
  r.df = degrees_of_freedom(c.species, c.specimens);

  const RunningSums running = running_sums(c.measurements, sums);
  r.grand_sum = running.grand_sum;
  r.grand_squares = running.grand_squares;
  analysis_of_variance(c, r, sums, means);

  // The method counts the pairs alike in single precision, one at a time;
  // that is exact up to 2^24 pairs (5,793 species). The count is kept as an
  // integer and rounded once, so that larger groups still count every pair.
  const auto n = static_cast<std::int64_t>(species);
  r.pairs = n * (n - 1) / 2;
  // The sorted sweep counts the same pairs; it pays from about kSweepFrom
  // species (bench/pairs_bench.cpp).
  std::int64_t alike = 0;
  if (species < kSweepFrom) {
    alike = pairs_alike(means, r.lsd);
  } else if (sorted == nullptr) {
    alike = pairs_alike_sorted(means, r.lsd);
  } else {
    *sorted = means_by_value(means);
    alike = pairs_alike_sorted(means, PairLsd(r.lsd), *sorted);
  }
  if (sorted != nullptr && species < kSweepFrom) *sorted = means_by_value(means);
  r.pairs_alike = to_float(alike);
  const PairShare share = pair_share(r.pairs_alike, r.species_count);
  r.numerator = share.numerator;
  r.denominator = share.denominator;
  r.d = share.d;
  return r;
}

}  // namespace

ContinuousDegree continuous_degree(const MeasuredCharacter& character, std::span<float> sums,
                                   std::span<float> means) {
  return degree(character, sums, means, nullptr);
}

ContinuousDegree continuous_degree(const MeasuredCharacter& character, std::span<float> sums,
                                   std::span<float> means, MeansByValue& sorted) {
  return degree(character, sums, means, &sorted);
}

}  // namespace taxweight::methods
