// The degree of a measured character of unequal specimen counts: the
// analysis of variance and the Tukey-Kramer comparison of every pair.
//
// The steps of the method for equal counts, with each species' own count
// where that method has the common one. Degenerate designs give infinities
// and NaN, never a stop: with one specimen per species the residual mean
// square is 0/0, no pair counts, and D = 5.
// Tested in tests/methods/unequal_counts_test.cpp.
#include "methods/unequal_counts.h"

#include <cassert>
#include <cstddef>
#include <limits>
#include <vector>

#include "methods/anova_steps.h"
#include "methods/extended.h"
#include "methods/pair_lsd.h"
#include "methods/pair_sweep.h"
#include "methods/sorted_means.h"

namespace taxweight::methods {

namespace {

// The analysis of variance down to the residual deviation.
void analysis_of_variance(UnequalCountsDegree& r, std::span<const std::int32_t> counts,
                          std::span<const float> sums, std::span<float> means) {
  for (std::size_t j = 0; j < sums.size(); ++j) {
    means[j] = (Extended(sums[j]) / Extended(to_float(counts[j]))).to_float();
  }
  // The squared grand sum over the integer count of measurements, the square
  // not rounded first.
  const Extended grand(r.grand_sum);
  r.correction = ((grand * grand) / Extended(r.measurements)).to_float();
  r.total_squares = (Extended(r.grand_squares) - Extended(r.correction)).to_float();
  r.species_squares = 0.0f;
  for (std::size_t j = 0; j < sums.size(); ++j) {
    const Extended s(sums[j]);
    r.species_squares =
        (Extended(r.species_squares) + (s * s) / Extended(to_float(counts[j]))).to_float();
  }
  r.between_squares = (Extended(r.species_squares) - Extended(r.correction)).to_float();
  r.residual_squares = (Extended(r.total_squares) - Extended(r.between_squares)).to_float();
  // Below zero only by the cancellation of the single-precision sums: taken
  // as 0, as for equal counts.
  if (r.residual_squares < 0.0f) r.residual_squares = 0.0f;
  r.residual_mean_square = (Extended(r.residual_squares) / Extended(r.df.residual)).to_float();
  r.residual_deviation = sqrt(Extended(r.residual_mean_square)).to_float();
}

}  // namespace

namespace {

UnequalCountsDegree degree(const UnequalCountsCharacter& c, std::span<float> sums,
                           std::span<float> means, MeansByValue* sorted, ClassPasses* passes) {
  const std::size_t species = c.measurements.size();
  assert(sums.size() == species && means.size() == species);
  std::vector<std::int32_t> counts(species);
  std::int64_t measurements = 0;
  for (std::size_t j = 0; j < species; ++j) {
    counts[j] = static_cast<std::int32_t>(c.measurements[j].size());
    measurements += counts[j];
  }
  assert(measurements <= std::numeric_limits<std::int32_t>::max());
  UnequalCountsDegree r;
  r.q = c.q;
  r.measurements = static_cast<std::int32_t>(measurements);
  r.species = static_cast<std::int32_t>(species);
  r.df = {r.measurements - 1, r.species - 1, r.measurements - r.species};

  const RunningSums running = running_sums(c.measurements, sums);
  r.grand_sum = running.grand_sum;
  r.grand_squares = running.grand_squares;
  analysis_of_variance(r, counts, sums, means);

  const PairLsd lsd(counts, c.q, r.residual_deviation);
  r.smallest_lsd = lsd.smallest();
  r.largest_lsd = lsd.largest();
  const auto n = static_cast<std::int64_t>(species);
  r.pairs = n * (n - 1) / 2;
  if (sorted == nullptr) {
    r.pairs_alike = to_float(pairs_alike_sorted(means, lsd));
  } else {
    *sorted = means_by_value(means);
    r.pairs_alike = to_float(passes == nullptr ? pairs_alike_sorted(means, lsd, *sorted)
                                               : pairs_alike_sorted(means, lsd, *sorted, *passes));
  }
  const PairShare share = pair_share(r.pairs_alike, to_float(n));
  r.numerator = share.numerator;
  r.denominator = share.denominator;
  r.d = share.d;
  return r;
}

}  // namespace

UnequalCountsDegree unequal_counts_degree(const UnequalCountsCharacter& character,
                                          std::span<float> sums, std::span<float> means) {
  return degree(character, sums, means, nullptr, nullptr);
}

UnequalCountsDegree unequal_counts_degree(const UnequalCountsCharacter& character,
                                          std::span<float> sums, std::span<float> means,
                                          MeansByValue& sorted) {
  return degree(character, sums, means, &sorted, nullptr);
}

UnequalCountsDegree unequal_counts_degree(const UnequalCountsCharacter& character,
                                          std::span<float> sums, std::span<float> means,
                                          MeansByValue& sorted, ClassPasses& passes) {
  return degree(character, sums, means, &sorted, &passes);
}

}  // namespace taxweight::methods
