// The analysis of a measured character in double precision.
// Tested in tests/weigh/precision_test.cpp.
#include "methods/double_analysis.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <utility>

#include "methods/class_sweep.h"
#include "methods/count_classes.h"
#include "methods/sorted_means.h"

namespace taxweight::methods {

namespace {

double lsd_from(double q, double residual_mean_square, double reciprocals) {
  return q * std::sqrt(residual_mean_square / 2.0 * reciprocals);
}

struct SortedDouble {
  double value = 0.0;
  std::size_t species = 0;
};

bool alike(double a, double b, double lsd) { return std::fabs(a - b) <= lsd; }

}  // namespace

DoubleLsd::DoubleLsd(std::span<const std::int32_t> counts, double q, double residual_mean_square)
    : q_(q), residual_mean_square_(residual_mean_square) {
  assert(counts.size() >= 2);
  CountClasses c = count_classes(counts);
  const std::vector<std::int32_t>& distinct = c.distinct;
  class_of_ = std::move(c.class_of);
  for (const std::int32_t n : distinct) reciprocal_.push_back(1.0 / static_cast<double>(n));
  smallest_ = q * std::sqrt(residual_mean_square / static_cast<double>(distinct.back()));
  largest_ = q * std::sqrt(residual_mean_square / static_cast<double>(distinct.front()));
}

double DoubleLsd::between(std::size_t a, std::size_t b) const {
  const double lsd = lsd_from(q_, residual_mean_square_, reciprocal_[a] + reciprocal_[b]);
  // A NaN stays NaN.
  return lsd < smallest_ ? smallest_ : lsd > largest_ ? largest_ : lsd;
}

std::int64_t double_pairs_alike_by_scan(std::span<const double> means, const DoubleLsd& lsd) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < means.size(); ++i) {
    for (std::size_t j = i + 1; j < means.size(); ++j) {
      if (alike(means[i], means[j], lsd(i, j))) ++count;
    }
  }
  return count;
}

namespace {

// Whether the sweep stands: finite or NaN means, and bounds that hold every
// pair's lsd from 0 up.
bool sweep_stands(std::span<const double> means, const DoubleLsd& lsd) {
  if (!(lsd.smallest() >= 0.0 && lsd.smallest() <= lsd.largest())) return false;
  return std::none_of(means.begin(), means.end(), [](double m) { return std::isinf(m); });
}

// The means but NaN, ascending: in the order of their values rounded to
// single precision (the sort of the method's means), then each run of one
// such value by the doubles. The rounding is monotone, so only those runs
// can be out of order.
std::vector<SortedDouble> sorted_finite(std::span<const double> means) {
  std::vector<float> rounded;
  rounded.reserve(means.size());
  for (const double m : means) rounded.push_back(static_cast<float>(m));
  const MeansByValue by_value = means_by_value(rounded);
  std::vector<SortedDouble> v;
  v.reserve(means.size());
  for (const SortedMean& m : by_value.finite) v.push_back({means[m.species], m.species});
  for (const std::size_t j : by_value.infinite) v.push_back({means[j], j});
  const auto below = [](const SortedDouble& a, const SortedDouble& b) { return a.value < b.value; };
  if (!by_value.infinite.empty()) {  // beyond the range of single precision
    std::sort(v.begin(), v.end(), below);
    return v;
  }
  for (std::size_t lo = 0, hi = 0; lo < v.size(); lo = hi) {
    hi = lo + 1;
    while (hi < v.size() && by_value.finite[hi].value == by_value.finite[lo].value) ++hi;
    if (hi - lo > 1)
      std::sort(v.begin() + static_cast<std::ptrdiff_t>(lo),
                v.begin() + static_cast<std::ptrdiff_t>(hi), below);
  }
  return v;
}

std::int64_t classes_alike(const std::vector<SortedDouble>& sorted, const DoubleLsd& lsd) {
  const auto v = by_class<double>(sorted, lsd.classes(),
                                  [&](std::size_t species) { return lsd.class_of(species); });
  return alike_by_classes(v, [&](std::size_t a, std::size_t b) {
    const double l = lsd.between(a, b);
    return std::optional([l](double x, double y) { return alike(x, y, l); });
  });
}

}  // namespace

std::int64_t double_pairs_alike_by_classes(std::span<const double> means, const DoubleLsd& lsd) {
  if (!sweep_stands(means, lsd)) return double_pairs_alike_by_scan(means, lsd);
  return classes_alike(sorted_finite(means), lsd);
}

namespace {

// The means in the order of `order` (species indices), put in ascending
// order by moving the few out of place: none when `order` does not name
// every species, a mean is not finite, or the moves pass one a mean.
std::optional<std::vector<SortedDouble>> sorted_from(std::span<const double> means,
                                                     std::span<const SortedMean> order) {
  if (order.size() != means.size()) return std::nullopt;
  std::vector<SortedDouble> v;
  v.reserve(order.size());
  for (const SortedMean& m : order) {
    if (m.species >= means.size() || !std::isfinite(means[m.species])) return std::nullopt;
    v.push_back({means[m.species], m.species});
  }
  std::size_t moves = 0;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (!(v[i].value < v[i - 1].value)) continue;
    const SortedDouble moved = v[i];
    std::size_t j = i;
    for (; j > 0 && moved.value < v[j - 1].value; --j) {
      if (++moves > v.size()) return std::nullopt;
      v[j] = v[j - 1];
    }
    v[j] = moved;
  }
  return v;
}

// The pairs alike of the means sorted ascending, `v`.
std::int64_t sorted_alike(const std::vector<SortedDouble>& v, const DoubleLsd& lsd) {
  const std::size_t n = v.size();
  // The partners within the smallest lsd, [i + 1, near), and within the
  // largest, [i + 1, far): both ends only move forward.
  std::int64_t count = 0, band = 0;
  std::vector<std::size_t> near_end(n), far_end(n);
  std::size_t near = 0, far = 0;
  for (std::size_t i = 0; i < n; ++i) {
    near = std::max(near, i + 1);
    while (near < n && v[near].value - v[i].value <= lsd.smallest()) ++near;
    far = std::max(far, near);
    while (far < n && v[far].value - v[i].value <= lsd.largest()) ++far;
    near_end[i] = near;
    far_end[i] = far;
    count += static_cast<std::int64_t>(near - i - 1);
    band += static_cast<std::int64_t>(far - near);
  }
  if (band == 0) return count;
  if (classes_pay(lsd.classes(), n, band)) return classes_alike(v, lsd);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t t = near_end[i]; t < far_end[i]; ++t) {
      if (alike(v[i].value, v[t].value, lsd(v[i].species, v[t].species))) ++count;
    }
  }
  return count;
}

}  // namespace

std::int64_t double_pairs_alike(std::span<const double> means, const DoubleLsd& lsd) {
  if (!sweep_stands(means, lsd)) return double_pairs_alike_by_scan(means, lsd);
  return sorted_alike(sorted_finite(means), lsd);
}

std::int64_t double_pairs_alike(std::span<const double> means, const DoubleLsd& lsd,
                                std::span<const SortedMean> order) {
  if (!sweep_stands(means, lsd)) return double_pairs_alike_by_scan(means, lsd);
  if (const auto v = sorted_from(means, order)) return sorted_alike(*v, lsd);
  return sorted_alike(sorted_finite(means), lsd);
}

namespace {

DoubleDegree degree(std::span<const std::span<const float>> rows, double q,
                    const MeansByValue* order) {
  DoubleDegree r;
  double squares = 0.0;
  std::size_t measurements = 0;
  std::vector<std::int32_t> counts;
  for (const std::span<const float> x : rows) {
    double mean = 0.0;
    for (const float v : x) mean += v;
    mean /= static_cast<double>(x.size());
    for (const float v : x) squares += (v - mean) * (v - mean);
    r.means.push_back(mean);
    counts.push_back(static_cast<std::int32_t>(x.size()));
    measurements += x.size();
  }
  r.residual_mean_square = squares / static_cast<double>(measurements - rows.size());
  const DoubleLsd lsd(counts, q, r.residual_mean_square);
  r.smallest_lsd = lsd.smallest();
  r.largest_lsd = lsd.largest();
  const auto k = static_cast<std::int64_t>(rows.size());
  r.pairs = k * (k - 1) / 2;
  r.pairs_alike = order == nullptr ? double_pairs_alike(r.means, lsd)
                                   : double_pairs_alike(r.means, lsd, order->finite);
  const auto species = static_cast<double>(k);
  r.d = 5.0 * (1.0 - 2.0 * static_cast<double>(r.pairs_alike) / (species * (species - 1.0)));
  return r;
}

}  // namespace

DoubleDegree double_degree(std::span<const std::span<const float>> rows, double q) {
  return degree(rows, q, nullptr);
}

DoubleDegree double_degree(std::span<const std::span<const float>> rows, double q,
                           const MeansByValue& order) {
  return degree(rows, q, &order);
}

}  // namespace taxweight::methods
