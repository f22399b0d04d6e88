// The pair of species whose means lie nearest to one least significant
// difference apart: the pair whose verdict a small rounding could turn. The
// data-file road names it in its rounding-sensitive note.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "methods/class_passes.h"
#include "methods/pair_lsd.h"
#include "methods/sorted_means.h"

namespace taxweight::methods {

// How far the means a and b are from one lsd apart, as a share of the lsd:
// | |a - b| - lsd | / lsd, each step in double precision.
double lsd_distance(float a, float b, float lsd);

// A pair (first < second, indices into the means) and its lsd_distance.
struct NearestPair {
  std::size_t first = 0, second = 0;
  double distance = 0.0;
};

// The pair of finite means with the least lsd_distance; of pairs equally
// near, the first in the method's pair order (1,2), (1,3), ..., (n-1,n).
// None when the lsd is not positive and finite or fewer than two means are
// finite. By sorting the means: O(K log K).
std::optional<NearestPair> nearest_to_lsd(std::span<const float> means, float lsd);
// The same by scanning every pair in pair order, the first strict minimum
// winning: the general path.
std::optional<NearestPair> nearest_to_lsd_by_scan(std::span<const float> means, float lsd);

// Of the pairs within `limit` of their own lsd (lsd_distance at most
// `limit`), the nearest; of pairs equally near, the first in pair order.
// With one lsd for every pair, nearest_to_lsd; else only the pairs whose
// difference lies within `limit` of the smallest to the largest lsd are
// looked at, by sorting the means: O(K log K) and those pairs.
std::optional<NearestPair> nearest_within(std::span<const float> means, const PairLsd& lsd,
                                          double limit);
// The same from `sorted`, means_by_value(means), sorted once for the
// character.
std::optional<NearestPair> nearest_within(std::span<const float> means, const PairLsd& lsd,
                                          double limit, const MeansByValue& sorted);
// The same from the count classes' passes of the method's count
// (pairs_alike_sorted with ClassPasses), which hold the least distance of
// each pair of classes: only the pairs of classes at the least are walked
// again. When the count did not take the classes (`passes` has none, or
// not those of `lsd`), as the overload before.
std::optional<NearestPair> nearest_within(std::span<const float> means, const PairLsd& lsd,
                                          double limit, const MeansByValue& sorted,
                                          const ClassPasses& passes);
// The same by the count classes of the lsd: within a class, and between
// two, every pair has one lsd, so the least distance lies at the ends of
// two-pointer runs and the first pair at it is found by a range maximum of
// the species of each class: O(K) for each pair of classes, plus K log K.
// nearest_within takes this way when the band holds more pairs than the
// passes cost.
std::optional<NearestPair> nearest_within_by_classes(std::span<const float> means,
                                                     const PairLsd& lsd, double limit);
// The same by scanning every pair: the general path.
std::optional<NearestPair> nearest_within_by_scan(std::span<const float> means, const PairLsd& lsd,
                                                  double limit);

}  // namespace taxweight::methods
