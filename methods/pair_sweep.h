// Which pairs of species means count as alike, counted and listed by sorting
// the means and sweeping them, beside the all-pairs scans they shortcut.
//
// For a fixed mean a, |a - b| in extended precision rounded to single
// precision never decreases as b moves away from a (every rounding is
// monotone), so the partners alike with a under one lsd are a run of the
// sorted means next to a, and the run's end moves only forward as a grows.
// With unequal counts each pair has its own lsd, but every lsd lies between
// the smallest and the largest: partners within the smallest are alike
// without a test, those beyond the largest differ without one, and only the
// band between is tested pair by pair. NaN means are alike with none; pairs
// with an infinite mean (inf - inf is NaN; with an infinite lsd an infinite
// and a finite mean are alike) are tested one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "methods/class_passes.h"
#include "methods/pair_lsd.h"
#include "methods/sorted_means.h"

namespace taxweight::methods {

// The number of pairs alike for one lsd by the sorted sweep: the count of
// pairs_alike(means, lsd) in O(K log K).
std::int64_t pairs_alike_sorted(std::span<const float> means, float lsd);

// The number of pairs (i, j) with means_alike(means[i], means[j], lsd(i, j)):
// every pair tested, the general path.
std::int64_t pairs_alike(std::span<const float> means, const PairLsd& lsd);
// The same by the sorted sweep, testing only the band between the smallest
// and the largest lsd (every pair when those bounds are NaN but the lsd
// differ from pair to pair, which needs a species without measurements).
std::int64_t pairs_alike_sorted(std::span<const float> means, const PairLsd& lsd);
// The same from `sorted`, means_by_value(means), sorted once for the
// character.
std::int64_t pairs_alike_sorted(std::span<const float> means, const PairLsd& lsd,
                                const MeansByValue& sorted);
// The same, and, when the count takes the count classes, the passes over
// them (methods/class_passes.h) left in `passes` for nearest_within; else
// `passes` is left with no classes.
std::int64_t pairs_alike_sorted(std::span<const float> means, const PairLsd& lsd,
                                const MeansByValue& sorted, ClassPasses& passes);
// The same by the count classes of the lsd (methods/class_sweep.h): every
// pair of finite means counted by a two-pointer pass for each pair of
// classes, O(K) a pair of classes. pairs_alike_sorted takes this way when
// the band holds more pairs than the passes cost.
std::int64_t pairs_alike_by_classes(std::span<const float> means, const PairLsd& lsd);

// Two species, first < second, by their index in the means.
using SpeciesPair = std::pair<std::size_t, std::size_t>;

// The pairs that do not count as alike, in the method's pair order (1,2),
// (1,3), ..., (n-1,n), in time proportional to their number and the band,
// plus K log K. When at least half the pairs differ, species by species
// against a mark on each one's partners alike (no more work than twice the
// list); else the sweep's differing pairs put into pair order by counting
// sorts.
std::vector<SpeciesPair> differing_pairs(std::span<const float> means, const PairLsd& lsd);
std::vector<SpeciesPair> differing_pairs(std::span<const float> means, float lsd);
// The same pairs row by row, as they are to be written rather than held:
// for each species j in turn that differs from some later one, `row(j,
// partners)` with those later species ascending. It holds a few words a
// species, never the pairs; it looks at every pair once (the sweep's runs
// settle them, the band between the smallest and the largest lsd is tested
// pair by pair), so it costs at most twice the pairs listed when most pairs
// differ, and K^2 / 2 looks at a mark when few do.
using DifferingRow = std::function<void(std::size_t first, std::span<const std::size_t> partners)>;
void differing_rows(std::span<const float> means, const PairLsd& lsd, const DifferingRow& row);

// The same by testing every pair in that order: the general path.
std::vector<SpeciesPair> differing_pairs_by_scan(std::span<const float> means, const PairLsd& lsd);

}  // namespace taxweight::methods
