// The least significant difference of each pair of species.
// Tested in tests/methods/letter_groups_test.cpp, tests/methods/pair_sweep_test.cpp,
// tests/methods/unequal_counts_test.cpp.
#include "methods/pair_lsd.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "methods/count_classes.h"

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
  CountClasses c = count_classes(counts);
  const std::vector<std::int32_t>& distinct = c.distinct;
  classes_ = distinct.size();
  class_of_ = std::move(c.class_of);
  for (const std::int32_t n : distinct) reciprocal_.push_back(reciprocal_of(n));
  if (classes_ <= kTableCounts) {
    table_.resize(classes_ * classes_);
    for (std::size_t a = 0; a < classes_; ++a) {
      for (std::size_t b = 0; b < classes_; ++b) table_[a * classes_ + b] = computed(a, b);
    }
  }
  if (counts.size() < 2) {
    smallest_ = largest_ = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  // The harmonic count grows with either count, and each later step is
  // monotone in it: the extremes lie at the two smallest and the two largest
  // counts of two different species.
  const std::size_t last = classes_ - 1;
  const std::int32_t second = c.species_of[0] > 1 ? distinct[0] : distinct[1];
  const std::int32_t next_to_last = c.species_of[last] > 1 ? distinct[last] : distinct[last - 1];
  const float fewest = pair_lsd(q, residual_deviation, distinct[0], second);
  const float most = pair_lsd(q, residual_deviation, next_to_last, distinct[last]);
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
