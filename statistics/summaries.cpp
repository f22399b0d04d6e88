// Summaries, the analysis of variance and the test of equal variances, in
// double precision.
// Tested in tests/statistics/statistics_test.cpp.
#include "statistics/summaries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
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

// Groups of doubles laid end to end, group i at [start[i], start[i + 1]):
// one store for every species, not one each.
struct Groups {
  std::vector<double> values;
  std::vector<std::size_t> start{0};

  std::size_t size() const { return start.size() - 1; }
  std::span<double> operator[](std::size_t i) {
    return {values.data() + start[i], start[i + 1] - start[i]};
  }
  std::span<const double> operator[](std::size_t i) const {
    return {values.data() + start[i], start[i + 1] - start[i]};
  }
};

// The analysis of variance of groups of doubles.
AnovaTable anova_of(const Groups& groups) {
  AnovaTable t;
  std::int64_t n = 0;
  double grand = 0.0;
  std::vector<double> means;
  means.reserve(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::span<const double> g = groups[i];
    means.push_back(mean_of(g));
    for (const double v : g) grand += v;
    n += static_cast<std::int64_t>(g.size());
  }
  grand /= static_cast<double>(n);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::span<const double> g = groups[i];
    const double d = means[i] - grand;
    t.ss_between += static_cast<double>(g.size()) * d * d;
    for (const double v : g) t.ss_within += (v - means[i]) * (v - means[i]);
  }
  t.df_between = static_cast<std::int64_t>(groups.size()) - 1;
  t.df_within = n - static_cast<std::int64_t>(groups.size());
  t.ms_between = t.df_between > 0 ? t.ss_between / static_cast<double>(t.df_between) : kNaN;
  t.ms_within = t.df_within > 0 ? t.ss_within / static_cast<double>(t.df_within) : kNaN;
  t.f = t.ms_between / t.ms_within;
  t.p = upper_tail(t.f, t.df_between, t.df_within);
  return t;
}

Groups as_doubles(std::span<const std::span<const float>> species) {
  Groups groups;
  std::size_t total = 0;
  for (const auto x : species) total += x.size();
  groups.values.reserve(total);
  groups.start.reserve(species.size() + 1);
  for (const auto x : species) {
    groups.values.insert(groups.values.end(), x.begin(), x.end());
    groups.start.push_back(groups.values.size());
  }
  return groups;
}

// The median of `x`, by way of `scratch`, which takes a copy.
double median_of(std::span<const double> x, std::vector<double>& scratch) {
  scratch.assign(x.begin(), x.end());
  const std::size_t h = scratch.size() / 2;
  std::nth_element(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(h),
                   scratch.end());
  const double upper = scratch[h];
  if (scratch.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(h));
  return (lower + upper) / 2.0;
}

}  // namespace

SpeciesSummary summarize(std::span<const float> measurements) {
  SpeciesSummary s;
  s.n = static_cast<std::int64_t>(measurements.size());
  if (measurements.empty()) return {0, kNaN, kNaN, kNaN, kNaN, kNaN};
  // From the floats, each taken as a double where it is used: the values
  // and their order are those of a copy in double precision.
  double sum = 0.0;
  for (const float v : measurements) sum += static_cast<double>(v);
  s.mean = sum / static_cast<double>(measurements.size());
  double squares = 0.0;
  for (const float v : measurements) {
    squares += (static_cast<double>(v) - s.mean) * (static_cast<double>(v) - s.mean);
  }
  s.sd = s.n > 1 ? std::sqrt(squares / static_cast<double>(s.n - 1)) : kNaN;
  s.se = s.sd / std::sqrt(static_cast<double>(s.n));
  const auto [low, high] = std::minmax_element(measurements.begin(), measurements.end());
  s.min = static_cast<double>(*low);
  s.max = static_cast<double>(*high);
  return s;
}

AnovaTable one_way_anova(std::span<const std::span<const float>> species) {
  return anova_of(as_doubles(species));
}

AnovaTable brown_forsythe(std::span<const std::span<const float>> species) {
  Groups deviations = as_doubles(species);
  std::vector<double> scratch;
  for (std::size_t i = 0; i < deviations.size(); ++i) {
    const std::span<double> g = deviations[i];
    const double median = median_of(g, scratch);
    for (double& v : g) v = std::fabs(v - median);
  }
  return anova_of(deviations);
}

}  // namespace taxweight::statistics
