// The least significant difference of the Tukey test for each pair of
// species: one for every pair when the species have equal specimen counts,
// else the Tukey-Kramer difference of the pair's two counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "methods/extended.h"

namespace taxweight::methods {

// The harmonic count of species measured n_i and n_j times,
// 2 / (1/n_i + 1/n_j): in extended precision from the counts in single
// precision, rounded to single precision on store. Equal counts n give n.
float harmonic_count(std::int32_t n_i, std::int32_t n_j);

// The Tukey-Kramer least significant difference of a pair,
//   lsd_ij = (q x residual deviation) / sqrt(harmonic count),
// the root rounded to single precision first, the product not: the method's
// own step lsd = (q x s) / sqrt(n) with the pair's harmonic count for n.
// Mathematically q sqrt(residual mean square / 2 (1/n_i + 1/n_j)).
float pair_lsd(float q, float residual_deviation, std::int32_t n_i, std::int32_t n_j);

// The lsd of every pair of a character's species, looked up by species.
// With counts it computes each distinct pair of counts once (a table while
// there are at most kTableCounts distinct counts, else on demand, with the
// same bits). smallest() and largest() bound the lsd of every pair of two
// species: they come from the two smallest and the two largest counts, since
// every step is monotone in the counts. They are NaN when some pair's lsd is
// NaN (and then uniform() is false unless every pair's is).
class PairLsd {
 public:
  static constexpr std::size_t kTableCounts = 128;

  // One lsd for every pair: species with equal counts.
  explicit PairLsd(float lsd);
  // The Tukey-Kramer lsd from the specimen count of each species.
  // Precondition: every count is at least 1 (a count of 0 gives an infinite
  // or NaN lsd for its pairs, not a stop).
  PairLsd(std::span<const std::int32_t> counts, float q, float residual_deviation);

  float operator()(std::size_t i, std::size_t j) const {
    if (classes_ == 0) return smallest_;
    return between(class_of_[i], class_of_[j]);
  }
  float smallest() const { return smallest_; }
  float largest() const { return largest_; }
  // Every pair has the same lsd (the same bits, or NaN for all).
  bool uniform() const { return uniform_; }

  // The species by their distinct counts, ascending ("count classes"): a
  // pair's lsd depends only on the classes of its two species. None for
  // one lsd.
  std::size_t classes() const { return classes_; }
  std::size_t class_of(std::size_t i) const { return class_of_[i]; }
  // The lsd of a species of class a and one of class b.
  float between(std::size_t a, std::size_t b) const {
    return table_.empty() ? computed(a, b) : table_[a * classes_ + b];
  }

 private:
  float computed(std::size_t a, std::size_t b) const;

  std::size_t classes_ = 0;  // distinct counts; 0 for one lsd
  std::vector<std::uint32_t> class_of_;
  std::vector<Extended> reciprocal_;  // 1 / n of each distinct count
  std::vector<float> table_;          // classes_ x classes_, or empty
  Extended product_;                  // q x residual deviation, not rounded
  float smallest_ = 0.0f, largest_ = 0.0f;
  bool uniform_ = true;
};

}  // namespace taxweight::methods
