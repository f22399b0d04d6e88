// The analysis of variance and the Tukey comparison of a measured character
// in double precision: the same quantities as the method, each step a
// double, from the same single-precision measurements. The data-file road
// checks the method's single precision against it, and weighs by it when
// asked (--precision double).
//
//   mean_i                 the measurements of species i summed in order,
//                          over n_i
//   residual_mean_square   the squared deviations from each species' mean,
//                          summed species by species, over N - k
//   lsd_ij                 q sqrt(residual_mean_square / 2 (1/n_i + 1/n_j)),
//                          held within q sqrt(residual_mean_square / most)
//                          and q sqrt(residual_mean_square / fewest), which
//                          bound it but for rounding
//   pairs_alike            pairs with |mean_i - mean_j| <= lsd_ij
//   d                      5 (1 - 2 pairs_alike / (k (k - 1)))
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "methods/sorted_means.h"

namespace taxweight::methods {

// The lsd of each pair in double precision, looked up by species: it
// depends only on the two species' counts, each distinct count a class.
class DoubleLsd {
 public:
  // From the specimen count of each species (at least 2 species).
  DoubleLsd(std::span<const std::int32_t> counts, double q, double residual_mean_square);

  double operator()(std::size_t i, std::size_t j) const {
    return between(class_of_[i], class_of_[j]);
  }
  // The lsd of a species of class a and one of class b.
  double between(std::size_t a, std::size_t b) const;
  double smallest() const { return smallest_; }  // of two species of the most specimens
  double largest() const { return largest_; }    // of two of the fewest
  std::size_t classes() const { return reciprocal_.size(); }
  std::size_t class_of(std::size_t i) const { return class_of_[i]; }

 private:
  std::vector<std::uint32_t> class_of_;
  std::vector<double> reciprocal_;  // 1 / n of each distinct count, ascending counts
  double q_ = 0.0, residual_mean_square_ = 0.0;
  double smallest_ = 0.0, largest_ = 0.0;
};

// The pairs (i, j) with |means[i] - means[j]| <= lsd(i, j), a NaN mean alike
// with none: by sorting the means and sweeping them. Within the smallest lsd
// a pair is alike and beyond the largest it differs without a test; the band
// between is tested pair by pair, or counted by the count classes when that
// costs less (methods/class_sweep.h). O(K log K) with one lsd.
std::int64_t double_pairs_alike(std::span<const double> means, const DoubleLsd& lsd);
// The same, the means sorted from `order`, the species in an order in
// which their means are nearly ascending (the method's sort of its own
// means, which are the same means but for rounding): the few out of order
// are moved into place, and when they are more than a few (over one move a
// mean), or `order` does not hold every species, the means are sorted
// afresh.
std::int64_t double_pairs_alike(std::span<const double> means, const DoubleLsd& lsd,
                                std::span<const SortedMean> order);
// The same by testing every pair: the general path.
std::int64_t double_pairs_alike_by_scan(std::span<const double> means, const DoubleLsd& lsd);
// The same by the count classes alone.
std::int64_t double_pairs_alike_by_classes(std::span<const double> means, const DoubleLsd& lsd);

// The quantities of the analysis in double precision.
struct DoubleDegree {
  std::vector<double> means;  // of each species
  double residual_mean_square = 0.0;
  double smallest_lsd = 0.0, largest_lsd = 0.0;  // equal with equal counts
  std::int64_t pairs = 0;
  std::int64_t pairs_alike = 0;
  double d = 0.0;
};

// The analysis of `rows`, the measurements of each species (at least 2
// species, at least one measurement each, more measurements than species),
// with the table value q.
DoubleDegree double_degree(std::span<const std::span<const float>> rows, double q);
// The same, the pairs counted from the method's sort of its means, `order`
// (means_by_value of the single-precision means of the same rows).
DoubleDegree double_degree(std::span<const std::span<const float>> rows, double q,
                           const MeansByValue& order);

}  // namespace taxweight::methods
