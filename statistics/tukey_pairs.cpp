// The Tukey-Kramer interval and adjusted p-value of a pair of means.
// Tested in tests/statistics/statistics_test.cpp.
#include "statistics/tukey_pairs.h"

#include <cmath>
#include <limits>

#include "studentized/studentized_range.h"

namespace taxweight::statistics {

TukeyPair tukey_pair(double mean_a, std::int64_t n_a, double mean_b, std::int64_t n_b,
                     double ms_within, double q, std::int64_t species, std::int64_t df) {
  TukeyPair pair;
  // The standard error of the difference, in the studentized range's units:
  // s sqrt((1/n_a + 1/n_b) / 2), which is s / sqrt(n) for equal counts.
  const double unit = std::sqrt(ms_within / 2.0 *
                                (1.0 / static_cast<double>(n_a) + 1.0 / static_cast<double>(n_b)));
  pair.difference = mean_a - mean_b;
  pair.lsd = q * unit;
  pair.lwr = pair.difference - pair.lsd;
  pair.upr = pair.difference + pair.lsd;
  const double studentized = std::fabs(pair.difference) / unit;
  if (std::isnan(studentized) || species < 2 || species > std::numeric_limits<int>::max()) {
    pair.p_adjusted = std::numeric_limits<double>::quiet_NaN();
  } else {
    pair.p_adjusted = 1.0 - studentized::studentized_range_cdf(
                                studentized, static_cast<int>(species), static_cast<double>(df));
  }
  return pair;
}

}  // namespace taxweight::statistics
