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

// The mean of values read as doubles, summed in order.
template <typename T>
double mean_of(std::span<const T> x) {
  double sum = 0.0;
  for (const T v : x) sum += static_cast<double>(v);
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

// The analysis of variance, a group at a time: each group's values are
// handed to group() in order, as doubles. Each sum gets the same additions in the same order
// as when every group's values are copied to doubles first and summed group
// after group (the grand sum and the sum of squares within are the only
// ones across groups), so the table is the same to the last bit, without a
// copy of the whole character.
class AnovaSums {
 public:
  // One group's values (each read as a double, twice: its mean, then its
  // squares about it).
  template <typename Value>
  void group(std::size_t size, const Value& value) {
    double sum = 0.0;
    for (std::size_t k = 0; k < size; ++k) sum += value(k);
    const double mean = sum / static_cast<double>(size);
    for (std::size_t k = 0; k < size; ++k) grand_ += value(k);
    for (std::size_t k = 0; k < size; ++k) {
      const double v = value(k);
      ss_within_ += (v - mean) * (v - mean);
    }
    means_.push_back(mean);
    sizes_.push_back(size);
    n_ += static_cast<std::int64_t>(size);
  }

  AnovaTable table() const {
    AnovaTable t;
    const double grand = grand_ / static_cast<double>(n_);
    for (std::size_t i = 0; i < means_.size(); ++i) {
      const double d = means_[i] - grand;
      t.ss_between += static_cast<double>(sizes_[i]) * d * d;
    }
    t.ss_within = ss_within_;
    t.df_between = static_cast<std::int64_t>(means_.size()) - 1;
    t.df_within = n_ - static_cast<std::int64_t>(means_.size());
    t.ms_between = t.df_between > 0 ? t.ss_between / static_cast<double>(t.df_between) : kNaN;
    t.ms_within = t.df_within > 0 ? t.ss_within / static_cast<double>(t.df_within) : kNaN;
    t.f = t.ms_between / t.ms_within;
    t.p = upper_tail(t.f, t.df_between, t.df_within);
    return t;
  }

 private:
  std::vector<double> means_;
  std::vector<std::size_t> sizes_;
  std::int64_t n_ = 0;
  double grand_ = 0.0;
  double ss_within_ = 0.0;
};

// The median of `x`, which it reorders: the middle value, or the mean of
// the two in the middle in double precision. The floats order as their
// doubles do, so it is the median of the doubles, found in half the memory.
double median_of(std::vector<float>& x) {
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
  s.mean = mean_of(measurements);
  double squares = 0.0;
  for (const float f : measurements) {
    const double v = f;
    squares += (v - s.mean) * (v - s.mean);
  }
  s.sd = s.n > 1 ? std::sqrt(squares / static_cast<double>(s.n - 1)) : kNaN;
  s.se = s.sd / std::sqrt(static_cast<double>(s.n));
  const auto [low, high] = std::minmax_element(measurements.begin(), measurements.end());
  s.min = *low;
  s.max = *high;
  return s;
}

AnovaTable one_way_anova(std::span<const std::span<const float>> species) {
  AnovaSums sums;
  for (const std::span<const float> x : species) {
    sums.group(x.size(), [x](std::size_t k) { return static_cast<double>(x[k]); });
  }
  return sums.table();
}

AnovaTable brown_forsythe(std::span<const std::span<const float>> species) {
  AnovaSums sums;
  std::vector<float> work;  // one species' values, reordered to find their median
  for (const std::span<const float> x : species) {
    work.assign(x.begin(), x.end());
    const double median = median_of(work);
    sums.group(x.size(), [x, median](std::size_t k) {
      return std::fabs(static_cast<double>(x[k]) - median);
    });
  }
  return sums.table();
}

}  // namespace taxweight::statistics
