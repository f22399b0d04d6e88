// Resampling of measured characters and leaving out species of discrete ones.
// Tested in tests/weigh/stability_test.cpp.
#include "weigh/stability.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "methods/continuous_analysis.h"
#include "methods/discrete_analysis.h"
#include "methods/grade_report.h"
#include "methods/unequal_counts.h"
#include "statistics/resampling.h"

namespace taxweight::datafile {

namespace {

// The summary of the D of the samples, NaN ones among them counted as
// keeping no grade and left out of the points.
Stability summarized(std::vector<double> degrees, std::int64_t kept, bool by_points) {
  Stability s;
  s.samples = static_cast<std::int64_t>(degrees.size());
  s.grade_kept = s.samples == 0 ? std::numeric_limits<double>::quiet_NaN()
                                : static_cast<double>(kept) / static_cast<double>(s.samples);
  std::erase_if(degrees, [](double d) { return std::isnan(d); });
  if (degrees.empty()) {
    s.low = s.high = std::numeric_limits<double>::quiet_NaN();
    return s;
  }
  std::sort(degrees.begin(), degrees.end());
  s.low = by_points ? statistics::quantile(degrees, 0.025) : degrees.front();
  s.high = by_points ? statistics::quantile(degrees, 0.975) : degrees.back();
  return s;
}

bool equal_counts(std::span<const std::span<const float>> rows) {
  return std::all_of(rows.begin(), rows.end(),
                     [&](std::span<const float> r) { return r.size() == rows.front().size(); });
}

// D of one resample, by the method.
float degree_of(std::span<const std::span<const float>> rows, float q, bool equal,
                std::vector<float>& sums, std::vector<float>& means) {
  if (equal) {
    const methods::MeasuredCharacter character{static_cast<std::int32_t>(rows.size()),
                                               static_cast<std::int32_t>(rows.front().size()), q,
                                               rows};
    return methods::continuous_degree(character, sums, means).d;
  }
  return methods::unequal_counts_degree({q, rows}, sums, means).d;
}

}  // namespace

int grade_of(float d) {
  if (std::isnan(d)) return -1;
  return methods::grade_index(methods::compute_weights(d).wd);
}

Stability bootstrap_measured(std::span<const std::span<const float>> rows, float q,
                             std::int64_t replicates, std::uint64_t seed, std::uint64_t stream,
                             int grade) {
  statistics::RandomStream random(seed, stream);
  const bool equal = equal_counts(rows);
  // One store for every resample: the species' rows laid end to end.
  std::size_t total = 0;
  for (const auto r : rows) total += r.size();
  std::vector<float> values(total), sums(rows.size()), means(rows.size());
  std::vector<std::span<const float>> resample;
  std::size_t at = 0;
  for (const auto r : rows) {
    resample.emplace_back(values.data() + at, r.size());
    at += r.size();
  }
  // Each species' bound of the draws prepared once.
  std::vector<statistics::DrawBound> bounds;
  for (const auto r : rows) bounds.emplace_back(r.size());
  std::vector<double> degrees;
  degrees.reserve(static_cast<std::size_t>(std::max<std::int64_t>(replicates, 0)));
  std::int64_t kept = 0;
  for (std::int64_t b = 0; b < replicates; ++b) {
    // Species by species, specimen by specimen: the draws in one order.
    float* out = values.data();
    for (std::size_t j = 0; j < rows.size(); ++j) {
      const float* from = rows[j].data();
      for (std::size_t i = 0; i < rows[j].size(); ++i) *out++ = from[random.below(bounds[j])];
    }
    const float d = degree_of(resample, q, equal, sums, means);
    degrees.push_back(d);
    if (grade >= 0 && grade_of(d) == grade) ++kept;
  }
  return summarized(std::move(degrees), kept, true);
}

Stability leave_one_out_discrete(std::span<const std::int32_t> species_per_state, int grade) {
  std::int32_t species = 0;
  for (const std::int32_t n : species_per_state) species += n;
  std::vector<double> degrees;
  std::int64_t kept = 0;
  std::vector<std::int32_t> counts;
  for (std::size_t s = 0; s < species_per_state.size(); ++s) {
    // Every species of state s leaves the same character: its D once, counted
    // for each of them.
    counts.assign(species_per_state.begin(), species_per_state.end());
    --counts[s];
    std::erase(counts, 0);
    const methods::DiscreteDegree degree = methods::discrete_degree(counts, species - 1);
    const float d =
        degree.refused || counts.size() < 2 ? std::numeric_limits<float>::quiet_NaN() : degree.d;
    for (std::int32_t i = 0; i < species_per_state[s]; ++i) {
      degrees.push_back(d);
      if (grade >= 0 && grade_of(d) == grade) ++kept;
    }
  }
  return summarized(std::move(degrees), kept, false);
}

}  // namespace taxweight::datafile
