// The steps both forms of the analysis of variance share.
// Tested in tests/methods/methods_test.cpp.
#include "methods/anova_steps.h"

#include <cassert>
#include <cstddef>

#include "methods/extended.h"

namespace taxweight::methods {

// Every addition widens the stored float, adds, and rounds back to float, so the totals depend on
// the order of the measurements; reordering or batching the loops can change the last digits.
RunningSums running_sums(std::span<const std::span<const float>> measurements,
                         std::span<float> sums) {
  assert(sums.size() == measurements.size());
  RunningSums r;
  for (std::size_t j = 0; j < measurements.size(); ++j) {
    float& sum = sums[j];
    // Overwrites whatever the caller left there, so a species without measurements ends at 0.
    sum = 0.0f;
    for (const float x : measurements[j]) {
      const Extended e(x);
      r.grand_sum = (Extended(r.grand_sum) + e).to_float();
      r.grand_squares = (Extended(r.grand_squares) + e * e).to_float();
      sum = (Extended(sum) + e).to_float();
    }
  }
  return r;
}

// With 4 species and 3 pairs alike, 6 / 12 gives d = 2.5; all 6 pairs alike give 0, none gives 5.
PairShare pair_share(float pairs_alike, float species_count) {
  PairShare share;
  share.numerator = (Extended(2) * Extended(pairs_alike)).to_float();
  const Extended rnuto(species_count);
  share.denominator = ((rnuto - Extended(1)) * rnuto).to_float();
  // D = (1 - num/den) * 5, the quotient not rounded first.
  share.d = ((Extended(1) - Extended(share.numerator) / Extended(share.denominator)) * Extended(5))
                .to_float();
  return share;
}

}  // namespace taxweight::methods
