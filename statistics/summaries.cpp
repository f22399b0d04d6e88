// Summaries, the analysis of variance and the test of equal variances, in
// double precision.
// Tested in tests/statistics/statistics_test.cpp.
#include "statistics/summaries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <boost/math/distributions/fisher_f.hpp>

namespace taxweight::statistics {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double mean_of(std::span<const double> x) {
  double sum = 0.0;
  for (const double v : x) sum += v;
  return sum / static_cast<double>(x.size());
}

// The upper tail of F with (a, b) degrees of freedom; NaN where it is not
// defined (no degree of freedom, or an F that is not a number).
double upper_tail(double f, std::int64_t a, std::int64_t b) {
  if (a < 1 || b < 1 || std::isnan(f)) return kNaN;
  if (std::isinf(f)) return 0.0;
  const boost::math::fisher_f_distribution<double> dist(static_cast<double>(a),
                                                        static_cast<double>(b));
  return boost::math::cdf(boost::math::complement(dist, f));
}

// The analysis of variance of groups of doubles.
AnovaTable anova_of(const std::vector<std::vector<double>>& groups) {
  AnovaTable t;
  std::int64_t n = 0;
  double grand = 0.0;
  std::vector<double> means;
  for (const auto& g : groups) {
    means.push_back(mean_of(g));
    for (const double v : g) grand += v;
    n += static_cast<std::int64_t>(g.size());
  }
  grand /= static_cast<double>(n);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const double d = means[i] - grand;
    t.ss_between += static_cast<double>(groups[i].size()) * d * d;
    for (const double v : groups[i]) t.ss_within += (v - means[i]) * (v - means[i]);
  }
  t.df_between = static_cast<std::int64_t>(groups.size()) - 1;
  t.df_within = n - static_cast<std::int64_t>(groups.size());
  t.ms_between = t.df_between > 0 ? t.ss_between / static_cast<double>(t.df_between) : kNaN;
  t.ms_within = t.df_within > 0 ? t.ss_within / static_cast<double>(t.df_within) : kNaN;
  t.f = t.ms_between / t.ms_within;
  t.p = upper_tail(t.f, t.df_between, t.df_within);
  return t;
}

std::vector<std::vector<double>> as_doubles(std::span<const std::span<const float>> species) {
  std::vector<std::vector<double>> groups;
  groups.reserve(species.size());
  for (const auto x : species) groups.emplace_back(x.begin(), x.end());
  return groups;
}

double median_of(std::vector<double> x) {
  const std::size_t h = x.size() / 2;
  std::nth_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(h), x.end());
  const double upper = x[h];
  if (x.size() % 2 == 1) return upper;
  const double lower = *std::max_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(h));
  return (lower + upper) / 2.0;
}

}  // namespace

SpeciesSummary summarize(std::span<const float> measurements) {
  SpeciesSummary s;
  s.n = static_cast<std::int64_t>(measurements.size());
  if (measurements.empty()) return {0, kNaN, kNaN, kNaN, kNaN, kNaN};
  const std::vector<double> x(measurements.begin(), measurements.end());
  s.mean = mean_of(x);
  double squares = 0.0;
  for (const double v : x) squares += (v - s.mean) * (v - s.mean);
  s.sd = s.n > 1 ? std::sqrt(squares / static_cast<double>(s.n - 1)) : kNaN;
  s.se = s.sd / std::sqrt(static_cast<double>(s.n));
  const auto [low, high] = std::minmax_element(x.begin(), x.end());
  s.min = *low;
  s.max = *high;
  return s;
}

AnovaTable one_way_anova(std::span<const std::span<const float>> species) {
  return anova_of(as_doubles(species));
}

AnovaTable brown_forsythe(std::span<const std::span<const float>> species) {
  std::vector<std::vector<double>> deviations = as_doubles(species);
  for (auto& g : deviations) {
    const double median = median_of(g);
    for (double& v : g) v = std::fabs(v - median);
  }
  return anova_of(deviations);
}

}  // namespace taxweight::statistics
