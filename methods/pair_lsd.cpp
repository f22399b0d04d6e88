// The least significant difference of each pair of species.
// Tested in tests/methods/letter_groups_test.cpp, tests/methods/pair_sweep_test.cpp,
// tests/methods/unequal_counts_test.cpp.
#include "methods/pair_lsd.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

namespace taxweight::methods {

namespace {

Extended reciprocal_of(std::int32_t n) { return Extended(1) / Extended(to_float(n)); }

// The three steps of the pair's lsd from 1/n_i and 1/n_j.
float lsd_of(Extended product, Extended reciprocal_i, Extended reciprocal_j) {
  const float h = (Extended(2) / (reciprocal_i + reciprocal_j)).to_float();
  const float root = sqrt(Extended(h)).to_float();
  return (product / Extended(root)).to_float();
}

Extended product_of(float q, float residual_deviation) {
  return Extended(q) * Extended(residual_deviation);
}

}  // namespace

float harmonic_count(std::int32_t n_i, std::int32_t n_j) {
  return (Extended(2) / (reciprocal_of(n_i) + reciprocal_of(n_j))).to_float();
}

float pair_lsd(float q, float residual_deviation, std::int32_t n_i, std::int32_t n_j) {
  return lsd_of(product_of(q, residual_deviation), reciprocal_of(n_i), reciprocal_of(n_j));
}

PairLsd::PairLsd(float lsd) : smallest_(lsd), largest_(lsd) {}

PairLsd::PairLsd(std::span<const std::int32_t> counts, float q, float residual_deviation)
    : product_(product_of(q, residual_deviation)) {
  std::vector<std::int32_t> distinct(counts.begin(), counts.end());
  std::sort(distinct.begin(), distinct.end());
  const std::vector<std::int32_t> sorted = distinct;
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  classes_ = distinct.size();
  class_of_.reserve(counts.size());
  for (const std::int32_t n : counts) {
    const auto at = std::lower_bound(distinct.begin(), distinct.end(), n) - distinct.begin();
    class_of_.push_back(static_cast<std::uint32_t>(at));
  }
  for (const std::int32_t n : distinct) reciprocal_.push_back(reciprocal_of(n));
  if (classes_ <= kTableCounts) {
    table_.resize(classes_ * classes_);
    for (std::size_t a = 0; a < classes_; ++a) {
      for (std::size_t b = 0; b < classes_; ++b) table_[a * classes_ + b] = computed(a, b);
    }
  }
  if (sorted.size() < 2) {
    smallest_ = largest_ = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  // The harmonic count grows with either count, and each later step is
  // monotone in it: the extremes lie at the two smallest and the two largest
  // counts of two different species.
  const std::size_t k = sorted.size();
  const float fewest = pair_lsd(q, residual_deviation, sorted[0], sorted[1]);
  const float most = pair_lsd(q, residual_deviation, sorted[k - 2], sorted[k - 1]);
  if (std::isnan(fewest) || std::isnan(most)) {
    smallest_ = largest_ = std::numeric_limits<float>::quiet_NaN();
    uniform_ = std::isnan(fewest) && std::isnan(most);
    return;
  }
  smallest_ = std::min(fewest, most);
  largest_ = std::max(fewest, most);
  uniform_ = std::bit_cast<std::uint32_t>(fewest) == std::bit_cast<std::uint32_t>(most);
}

float PairLsd::computed(std::size_t a, std::size_t b) const {
  return lsd_of(product_, reciprocal_[a], reciprocal_[b]);
}

}  // namespace taxweight::methods
