// Each pair of species of a measured character as Tukey's test reports it:
// the difference of the means, its simultaneous confidence interval and the
// adjusted p-value, from the studentized range. Double precision: these are
// statistics beside the method's decision, which stays the method's own.
#pragma once

#include <cstdint>
#include <optional>

#include "studentized/studentized_range.h"

namespace taxweight::statistics {

struct TukeyPair {
  double difference = 0.0;      // the higher mean less the lower
  double lsd = 0.0;             // q sqrt(ms_within / 2 (1/n_a + 1/n_b))
  double lwr = 0.0, upr = 0.0;  // difference -/+ lsd
  double p_adjusted = 0.0;      // P(Q > difference / sqrt(ms_within / 2 (1/n_a + 1/n_b)))
};

// The pair's difference, lsd and interval as tukey_pair gives them, its
// p adj left NaN: for choosing pairs before their p-values are wanted.
TukeyPair tukey_interval(double mean_a, std::int64_t n_a, double mean_b, std::int64_t n_b,
                         double ms_within, double q);

// The pair of species with means `mean_a` and `mean_b` (`mean_a` the higher
// or equal) of `n_a` and `n_b` measurements, in an analysis of `species`
// means with within-species mean square `ms_within` on `df` degrees of
// freedom, and `q` the table value of the test (the upper alpha point for
// that design, or the q given).
TukeyPair tukey_pair(double mean_a, std::int64_t n_a, double mean_b, std::int64_t n_b,
                     double ms_within, double q, std::int64_t species, std::int64_t df);

// The pairs of one character, as tukey_pair gives each: for the many pairs
// of many species the adjusted p-values come from a table of the upper tail
// of that design (studentized::UpperTail, laid in tens of milliseconds,
// about 70 ns a pair) instead of an integral a pair (about 250
// microseconds); they agree to about 1e-12 relative.  `pairs` is how many
// pairs will be asked for: up to kDirectPairs, each p-value is integrated.
class TukeyPairs {
 public:
  static constexpr std::int64_t kDirectPairs = 256;

  TukeyPairs(double ms_within, double q, std::int64_t species, std::int64_t df, std::int64_t pairs);

  TukeyPair operator()(double mean_a, std::int64_t n_a, double mean_b, std::int64_t n_b) const;

 private:
  double ms_within_, q_;
  std::int64_t species_, df_;
  std::optional<studentized::UpperTail> tail_;
};

}  // namespace taxweight::statistics
