// Each pair of species of a measured character as Tukey's test reports it:
// the difference of the means, its simultaneous confidence interval and the
// adjusted p-value, from the studentized range. Double precision: these are
// statistics beside the method's decision, which stays the method's own.
#pragma once

#include <cstdint>

namespace taxweight::statistics {

struct TukeyPair {
  double difference = 0.0;      // the higher mean less the lower
  double lsd = 0.0;             // q sqrt(ms_within / 2 (1/n_a + 1/n_b))
  double lwr = 0.0, upr = 0.0;  // difference -/+ lsd
  double p_adjusted = 0.0;      // P(Q > difference / sqrt(ms_within / 2 (1/n_a + 1/n_b)))
};

// The pair of species with means `mean_a` and `mean_b` (`mean_a` the higher
// or equal) of `n_a` and `n_b` measurements, in an analysis of `species`
// means with within-species mean square `ms_within` on `df` degrees of
// freedom, and `q` the table value of the test (the upper alpha point for
// that design, or the q given).
TukeyPair tukey_pair(double mean_a, std::int64_t n_a, double mean_b, std::int64_t n_b,
                     double ms_within, double q, std::int64_t species, std::int64_t df);

}  // namespace taxweight::statistics
