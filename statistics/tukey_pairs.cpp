// The Tukey-Kramer interval and adjusted p-value of a pair of means.
// Tested in tests/statistics/statistics_test.cpp.
#include "statistics/tukey_pairs.h"

#include <cmath>
#include <limits>

#include "studentized/studentized_range.h"

namespace taxweight::statistics {

namespace {

// The pair's difference, lsd and interval, and the studentized difference
// whose upper tail is its p-value.
TukeyPair interval(double mean_a, std::int64_t n_a, double mean_b, std::int64_t n_b,
                   double ms_within, double q, double& studentized) {
  TukeyPair pair;
  // The standard error of the difference, in the studentized range's units:
  // s sqrt((1/n_a + 1/n_b) / 2), which is s / sqrt(n) for equal counts.
  const double unit = std::sqrt(ms_within / 2.0 *
                                (1.0 / static_cast<double>(n_a) + 1.0 / static_cast<double>(n_b)));
  pair.difference = mean_a - mean_b;
  pair.lsd = q * unit;
  pair.lwr = pair.difference - pair.lsd;
  pair.upr = pair.difference + pair.lsd;
  studentized = std::fabs(pair.difference) / unit;
  return pair;
}

bool valid_design(std::int64_t species) {
  return species >= 2 && species <= std::numeric_limits<int>::max();
}

}  // namespace

TukeyPair tukey_interval(double mean_a, std::int64_t n_a, double mean_b, std::int64_t n_b,
                         double ms_within, double q) {
  double studentized = 0;
  TukeyPair pair = interval(mean_a, n_a, mean_b, n_b, ms_within, q, studentized);
  pair.p_adjusted = std::numeric_limits<double>::quiet_NaN();
  return pair;
}

TukeyPair tukey_pair(double mean_a, std::int64_t n_a, double mean_b, std::int64_t n_b,
                     double ms_within, double q, std::int64_t species, std::int64_t df) {
  double studentized = 0;
  TukeyPair pair = interval(mean_a, n_a, mean_b, n_b, ms_within, q, studentized);
  pair.p_adjusted = std::isnan(studentized) || !valid_design(species)
                        ? std::numeric_limits<double>::quiet_NaN()
                        : studentized::studentized_range_upper(
                              studentized, static_cast<int>(species), static_cast<double>(df));
  // Below the normal doubles as the table of many pairs gives it: 0.
  if (pair.p_adjusted < std::numeric_limits<double>::min()) pair.p_adjusted = 0.0;
  return pair;
}

TukeyPairs::TukeyPairs(double ms_within, double q, std::int64_t species, std::int64_t df,
                       std::int64_t pairs)
    : ms_within_(ms_within), q_(q), species_(species), df_(df) {
  if (pairs > kDirectPairs && valid_design(species)) {
    tail_.emplace(static_cast<int>(species), static_cast<double>(df));
  }
}

TukeyPair TukeyPairs::operator()(double mean_a, std::int64_t n_a, double mean_b,
                                 std::int64_t n_b) const {
  if (!tail_) return tukey_pair(mean_a, n_a, mean_b, n_b, ms_within_, q_, species_, df_);
  double studentized = 0;
  TukeyPair pair = interval(mean_a, n_a, mean_b, n_b, ms_within_, q_, studentized);
  pair.p_adjusted = (*tail_)(studentized);
  return pair;
}

}  // namespace taxweight::statistics
