// The pair nearest to one least significant difference apart.
//
// For a fixed mean a, the distance |a - b| grows as b moves away from a
// (each double-precision step is monotone), so lsd_distance falls while
// |a - b| is within the lsd and rises beyond it: over the sorted means above
// a it is least at the last partner within the lsd or the first beyond, and
// the partners at any level at most the least distance form one run on each
// side of a. The least distance over all pairs is the least of those
// candidates; the pair the scan names is then the first species (by index)
// of any pair at it, found with a range minimum over the runs above the
// positions whose nearest partner is at it, or, under the count classes,
// the first species with a partner of higher index in its runs, found
// with a range maximum.
// Tested in tests/methods/pair_sweep_test.cpp.
#include "methods/nearest_pair.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "methods/class_passes.h"
#include "methods/class_sweep.h"
#include "methods/sorted_means.h"

namespace taxweight::methods {

namespace {

bool lsd_usable(float lsd) { return lsd > 0.0f && std::isfinite(lsd); }

double difference(float a, float b) {
  return std::fabs(static_cast<double>(a) - static_cast<double>(b));
}

// The first t in [lo, hi) where `holds(t)` fails, for a predicate that holds
// on a prefix.
template <typename Holds>
std::size_t partition_at(std::size_t lo, std::size_t hi, Holds holds) {
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (holds(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The length of the prefix of 0, 1, ..., n - 1 on which `holds(d)` holds,
// for a predicate that holds on a prefix: by doubling steps, then halving.
template <typename Holds>
std::size_t gallop(std::size_t n, Holds holds) {
  std::size_t lo = 0, hi = 1;  // holds on [0, lo); hi - 1 probed next
  while (hi <= n && holds(hi - 1)) {
    lo = hi;
    hi *= 2;
  }
  return partition_at(lo, std::min(hi - 1, n), holds);
}

// The largest (or, with Pick std::less, the smallest) species index over a
// run of sorted positions, in O(1): the extremes of every run of 2^level
// positions, each level built when a run first needs it (the runs asked
// after are mostly of one or two species).
template <typename Pick>
class RangeExtreme {
 public:
  explicit RangeExtreme(const std::vector<SortedMean>& v) {
    levels_.emplace_back();
    for (const SortedMean& m : v) levels_[0].push_back(static_cast<std::uint32_t>(m.species));
  }
  // Over [lo, hi), which is not empty.
  std::size_t over(std::size_t lo, std::size_t hi) const {
    const auto level = static_cast<std::size_t>(std::bit_width(hi - lo) - 1);
    while (levels_.size() <= level) {
      const std::size_t width = std::size_t{1} << (levels_.size() - 1);
      const std::vector<std::uint32_t>& below = levels_.back();
      std::vector<std::uint32_t> next(below.size() - width);
      for (std::size_t i = 0; i < next.size(); ++i) next[i] = pick(below[i], below[i + width]);
      levels_.push_back(std::move(next));
    }
    return pick(levels_[level][lo], levels_[level][hi - (std::size_t{1} << level)]);
  }

 private:
  static std::uint32_t pick(std::uint32_t a, std::uint32_t b) { return Pick{}(a, b) ? a : b; }
  mutable std::vector<std::vector<std::uint32_t>> levels_;
};

// The largest species index over a run; 0 for an empty run.
class RangeMaximum {
 public:
  explicit RangeMaximum(const std::vector<SortedMean>& v) : extreme_(v) {}
  std::size_t over(std::size_t lo, std::size_t hi) const {
    return lo < hi ? extreme_.over(lo, hi) : 0;
  }

 private:
  RangeExtreme<std::greater<>> extreme_;
};

// The sorted positions of the partners of position i at distance at most
// `least`: one run below i and one above.
struct Runs {
  std::size_t below_lo, below_hi, above_lo, above_hi;
};

Runs runs_at(const std::vector<SortedMean>& v, std::size_t i, float lsd, double least) {
  const double l = lsd;
  const float a = v[i].value;
  auto near = [&](std::size_t t) { return lsd_distance(a, v[t].value, lsd) <= least; };
  auto within = [&](std::size_t t) { return difference(a, v[t].value) <= l; };
  Runs r{};
  // Above: within the lsd on [i + 1, split), beyond it after.
  const std::size_t split = partition_at(i + 1, v.size(), within);
  r.above_lo = partition_at(i + 1, split, [&](std::size_t t) { return !near(t); });
  r.above_hi = partition_at(split, v.size(), near);
  // Below: beyond the lsd on [0, edge), within it on [edge, i).
  const std::size_t edge = partition_at(0, i, [&](std::size_t t) { return !within(t); });
  r.below_lo = partition_at(0, edge, [&](std::size_t t) { return !near(t); });
  r.below_hi = partition_at(edge, i, near);
  return r;
}

// The least distance of any pair, and the positions whose nearest partner
// above lies at it: per position, that partner is the last above within the
// lsd or the first beyond it.
struct Least {
  double distance = std::numeric_limits<double>::infinity();
  std::vector<std::size_t> positions;
  std::vector<std::size_t> splits;  // of each position: its first partner beyond the lsd
};

Least least_distance(const std::vector<SortedMean>& v, float lsd) {
  Least least;
  std::size_t split = 0;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    split = std::max(split, i + 1);
    while (split < v.size() && difference(v[i].value, v[split].value) <= lsd) ++split;
    double nearest = std::numeric_limits<double>::infinity();
    if (split > i + 1) nearest = lsd_distance(v[i].value, v[split - 1].value, lsd);
    if (split < v.size())
      nearest = std::min(nearest, lsd_distance(v[i].value, v[split].value, lsd));
    if (nearest < least.distance) {
      least.distance = nearest;
      least.positions.clear();
      least.splits.clear();
    }
    if (nearest == least.distance) {
      least.positions.push_back(i);
      least.splits.push_back(split);
    }
  }
  return least;
}

}  // namespace

double lsd_distance(float a, float b, float lsd) { return std::fabs(difference(a, b) - lsd) / lsd; }

namespace {

// The nearest pair under one usable lsd, from the finite means sorted.
std::optional<NearestPair> nearest_of_one_lsd(std::span<const float> means, float lsd,
                                              const std::vector<SortedMean>& v) {
  if (v.size() < 2) return std::nullopt;
  const Least least = least_distance(v, lsd);
  // The first species of the pair: the least index of any pair at the
  // least distance, each pair met from its lower sorted position, whose
  // partners at that distance are one run above it.
  const RangeExtreme<std::less<>> minimum(v);
  std::size_t j = means.size();
  for (std::size_t p = 0; p < least.positions.size(); ++p) {
    const std::size_t i = least.positions[p], split = least.splits[p];
    auto near = [&](std::size_t t) {
      return lsd_distance(v[i].value, v[t].value, lsd) <= least.distance;
    };
    // The run holds the last partner within the lsd or the first beyond
    // it, and reaches out from there on either side: searched from the
    // split by doubling steps, in the log of its length.
    const std::size_t lo =
        split - gallop(split - (i + 1), [&](std::size_t d) { return near(split - 1 - d); });
    const std::size_t hi =
        split + gallop(v.size() - split, [&](std::size_t d) { return near(split + d); });
    if (lo < hi) j = std::min({j, v[i].species, minimum.over(lo, hi)});
  }
  // Its partner of least index above j in its two runs.
  std::size_t i = 0;
  while (v[i].species != j) ++i;
  const Runs r = runs_at(v, i, lsd, least.distance);
  std::size_t k = means.size();
  for (const auto& [lo, hi] :
       {std::pair{r.below_lo, r.below_hi}, std::pair{r.above_lo, r.above_hi}}) {
    for (std::size_t t = lo; t < hi; ++t) {
      if (v[t].species > j) k = std::min(k, v[t].species);
    }
  }
  return NearestPair{j, k, least.distance};
}

}  // namespace

std::optional<NearestPair> nearest_to_lsd(std::span<const float> means, float lsd) {
  if (!lsd_usable(lsd)) return std::nullopt;
  return nearest_of_one_lsd(means, lsd, means_by_value(means).finite);
}

std::optional<NearestPair> nearest_to_lsd_by_scan(std::span<const float> means, float lsd) {
  if (!lsd_usable(lsd)) return std::nullopt;
  std::optional<NearestPair> nearest;
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j < means.size(); ++j) {
    for (std::size_t k = j + 1; k < means.size(); ++k) {
      const double distance = lsd_distance(means[j], means[k], lsd);
      if (distance < least) {
        least = distance;
        nearest = NearestPair{j, k, distance};
      }
    }
  }
  return nearest;
}

namespace {

// Whether pair (j, k) is nearer than `best`, or as near and first in pair order.
bool nearer(const NearestPair& candidate, const std::optional<NearestPair>& best) {
  if (!best) return true;
  if (candidate.distance != best->distance) return candidate.distance < best->distance;
  return std::pair(candidate.first, candidate.second) < std::pair(best->first, best->second);
}

// Pair (a, b) by index, with its distance under its own lsd, when usable.
std::optional<NearestPair> pair_at(std::span<const float> means, const PairLsd& lsd, std::size_t a,
                                   std::size_t b, double limit) {
  const std::size_t j = std::min(a, b), k = std::max(a, b);
  const float l = lsd(j, k);
  if (!lsd_usable(l)) return std::nullopt;
  const double distance = lsd_distance(means[j], means[k], l);
  if (!(distance <= limit)) return std::nullopt;
  return NearestPair{j, k, distance};
}

}  // namespace

namespace {

// The means of each count class, ascending, and the largest species index
// over any run of them.
struct ClassMeans {
  std::vector<std::vector<SortedMean>> sorted;
  std::vector<RangeMaximum> maximum;
};

ClassMeans class_means(const std::vector<SortedMean>& finite, const PairLsd& lsd) {
  ClassMeans c;
  c.sorted.resize(lsd.classes());
  for (const SortedMean& m : finite) c.sorted[lsd.class_of(m.species)].push_back(m);
  for (const std::vector<SortedMean>& v : c.sorted) c.maximum.emplace_back(v);
  return c;
}

// The partners in `b` of each mean of `a`, `a` walked in ascending order:
// those above it (at or above its value, or after its own position when `b`
// is `a`) and those below. `lsd` is the lsd of the two classes.
class Sides {
 public:
  Sides(const std::vector<SortedMean>& a, const std::vector<SortedMean>& b, bool same)
      : a_(a), b_(b), same_(same) {}
  // The first position above a[i], and the end of those below: both move
  // only forward as i grows.
  void at(std::size_t i) {
    i_ = i;
    if (same_) {
      above_ = i + 1;
      below_ = i;
    } else {
      while (above_ < b_.size() && b_[above_].value < a_[i].value) ++above_;
      below_ = above_;
    }
  }
  std::size_t above() const { return above_; }
  std::size_t below() const { return below_; }
  float value() const { return a_[i_].value; }

 private:
  const std::vector<SortedMean>& a_;
  const std::vector<SortedMean>& b_;
  bool same_;
  std::size_t i_ = 0, above_ = 0, below_ = 0;
};

// A pointer into `b` that only moves forward: to the first position from
// `from` on where `stop(t)` holds (or the end).
template <typename Stop>
std::size_t advance(std::size_t at, std::size_t from, std::size_t end, Stop stop) {
  at = std::max(at, from);
  while (at < end && !stop(at)) ++at;
  return at;
}

// The least distance over the pairs of a class with itself (same) or with
// a later class: at the last partner within the lsd and the first beyond,
// on either side.
double least_between(const std::vector<SortedMean>& a, const std::vector<SortedMean>& b, bool same,
                     float lsd) {
  // The least of | |x - y| - lsd |, over the lsd once at the end: the
  // division rounds monotonely, so the least quotient is that of the least
  // numerator, with the bits of lsd_distance.
  double least = std::numeric_limits<double>::infinity();
  const double l = lsd;
  Sides sides(a, b, same);
  std::size_t split = 0, edge = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sides.at(i);
    const float x = sides.value();
    auto distance = [&](std::size_t t) { return std::fabs(difference(x, b[t].value) - l); };
    split = advance(split, sides.above(), b.size(),
                    [&](std::size_t t) { return difference(x, b[t].value) > l; });
    if (split > sides.above()) least = std::min(least, distance(split - 1));
    if (split < b.size()) least = std::min(least, distance(split));
    if (same) continue;  // the pairs below were met from the other side
    edge = advance(edge, 0, sides.below(),
                   [&](std::size_t t) { return difference(x, b[t].value) <= l; });
    if (edge < sides.below()) least = std::min(least, distance(edge));
    if (edge > 0) least = std::min(least, distance(edge - 1));
  }
  return least / l;
}

// Marks each species of `a` with a partner of higher index in `b` at
// distance at most `least`: the partners at that distance form one run on
// each side, whose ends only move forward.
void mark_nearest(const std::vector<SortedMean>& a, const std::vector<SortedMean>& b, bool same,
                  const RangeMaximum& maximum, float lsd, double least,
                  std::vector<unsigned char>& marked) {
  const double l = lsd;
  Sides sides(a, b, same);
  std::size_t above_lo = 0, above_hi = 0, below_lo = 0, below_hi = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sides.at(i);
    const float x = sides.value();
    auto near = [&](std::size_t t) { return lsd_distance(x, b[t].value, lsd) <= least; };
    auto beyond = [&](std::size_t t) { return difference(x, b[t].value) > l; };
    above_lo = advance(above_lo, sides.above(), b.size(),
                       [&](std::size_t t) { return near(t) || beyond(t); });
    above_hi = advance(above_hi, above_lo, b.size(), [&](std::size_t t) { return !near(t); });
    below_lo =
        advance(below_lo, 0, sides.below(), [&](std::size_t t) { return near(t) || !beyond(t); });
    below_hi = advance(below_hi, below_lo, sides.below(), [&](std::size_t t) { return !near(t); });
    const std::size_t j = a[i].species;
    if (std::max(maximum.over(below_lo, below_hi), maximum.over(above_lo, above_hi)) > j)
      marked[j] = 1;
  }
}

}  // namespace

namespace {

// Under one lsd, the nearest pair if within `limit`.
std::optional<NearestPair> nearest_if_within(std::span<const float> means, float lsd, double limit,
                                             const std::vector<SortedMean>& finite) {
  if (!lsd_usable(lsd)) return std::nullopt;
  const std::optional<NearestPair> nearest = nearest_of_one_lsd(means, lsd, finite);
  return nearest && nearest->distance <= limit ? nearest : std::nullopt;
}

// The nearest pair within `limit` from the least distance of each pair of
// classes, `least_of` (as ClassPasses holds it).
std::optional<NearestPair> nearest_of_classes(std::span<const float> means, const PairLsd& lsd,
                                              double limit, const ClassMeans& c,
                                              const std::vector<double>& least_of) {
  const std::size_t classes = c.sorted.size();
  const double least = *std::min_element(least_of.begin(), least_of.end());
  if (!(least <= limit)) return std::nullopt;
  // Only the pairs of classes that reach it hold a pair at it.
  std::vector<unsigned char> marked(means.size(), 0);
  for (std::size_t a = 0; a < classes; ++a) {
    for (std::size_t b = 0; b < classes; ++b) {
      if (least_of[std::min(a, b) * classes + std::max(a, b)] > least) continue;
      mark_nearest(c.sorted[a], c.sorted[b], a == b, c.maximum[b], lsd.between(a, b), least,
                   marked);
    }
  }
  const auto first = std::find(marked.begin(), marked.end(), 1);
  if (first == marked.end()) return std::nullopt;
  const auto j = static_cast<std::size_t>(first - marked.begin());
  // Its partner of least index above j at that distance, by every pair.
  std::size_t k = means.size();
  for (std::size_t t = j + 1; t < means.size(); ++t) {
    const std::optional<NearestPair> pair = pair_at(means, lsd, j, t, limit);
    if (pair && pair->distance <= least) {
      k = t;
      break;
    }
  }
  return NearestPair{j, k, least};
}

std::optional<NearestPair> within_by_classes(std::span<const float> means, const PairLsd& lsd,
                                             double limit, const std::vector<SortedMean>& finite) {
  if (lsd.classes() == 0) return nearest_if_within(means, lsd.smallest(), limit, finite);
  const ClassMeans c = class_means(finite, lsd);
  const std::size_t classes = c.sorted.size();
  // The least distance of each pair of classes.
  std::vector<double> least_of(classes * classes, std::numeric_limits<double>::infinity());
  for (std::size_t a = 0; a < classes; ++a) {
    for (std::size_t b = a; b < classes; ++b) {
      const float l = lsd.between(a, b);
      if (!lsd_usable(l)) continue;
      least_of[a * classes + b] = least_between(c.sorted[a], c.sorted[b], a == b, l);
    }
  }
  return nearest_of_classes(means, lsd, limit, c, least_of);
}

}  // namespace

std::optional<NearestPair> nearest_within_by_classes(std::span<const float> means,
                                                     const PairLsd& lsd, double limit) {
  return within_by_classes(means, lsd, limit, means_by_value(means).finite);
}

std::optional<NearestPair> nearest_within(std::span<const float> means, const PairLsd& lsd,
                                          double limit) {
  return nearest_within(means, lsd, limit, means_by_value(means));
}

std::optional<NearestPair> nearest_within(std::span<const float> means, const PairLsd& lsd,
                                          double limit, const MeansByValue& sorted) {
  if (lsd.uniform()) return nearest_if_within(means, lsd.smallest(), limit, sorted.finite);
  if (!(lsd.smallest() > 0.0f) || !std::isfinite(lsd.largest()))
    return nearest_within_by_scan(means, lsd, limit);
  // Every pair within `limit` of its lsd has a difference in this band; a
  // little wider, for the roundings of the bounds.
  const double low = static_cast<double>(lsd.smallest()) * (1.0 - limit) * (1.0 - 1e-9);
  const double high = static_cast<double>(lsd.largest()) * (1.0 + limit) * (1.0 + 1e-9);
  const std::vector<SortedMean>& v = sorted.finite;
  // The pairs of the band, counted by two pointers: tested one by one, or,
  // when they are more than a pass for each pair of count classes costs,
  // left to the classes.
  std::int64_t band = 0;
  for (std::size_t i = 0, from = 0, to = 0; i < v.size(); ++i) {
    from = advance(from, i + 1, v.size(),
                   [&](std::size_t u) { return difference(v[i].value, v[u].value) >= low; });
    to = advance(to, from, v.size(),
                 [&](std::size_t u) { return difference(v[i].value, v[u].value) > high; });
    band += static_cast<std::int64_t>(to - from);
  }
  if (classes_pay(lsd.classes(), v.size(), band)) return within_by_classes(means, lsd, limit, v);
  std::optional<NearestPair> best;
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::size_t t = partition_at(
        i + 1, v.size(), [&](std::size_t u) { return difference(v[i].value, v[u].value) < low; });
    for (; t < v.size() && difference(v[i].value, v[t].value) <= high; ++t) {
      const std::optional<NearestPair> candidate =
          pair_at(means, lsd, v[i].species, v[t].species, limit);
      if (candidate && nearer(*candidate, best)) best = candidate;
    }
  }
  return best;
}

std::optional<NearestPair> nearest_within(std::span<const float> means, const PairLsd& lsd,
                                          double limit, const MeansByValue& sorted,
                                          const ClassPasses& passes) {
  const bool classes_stand = !lsd.uniform() && lsd.smallest() > 0.0f &&
                             std::isfinite(lsd.largest()) && lsd.classes() > 0 &&
                             passes.classes == lsd.classes();
  if (!classes_stand) return nearest_within(means, lsd, limit, sorted);
  return nearest_of_classes(means, lsd, limit, class_means(sorted.finite, lsd), passes.least_of);
}

std::optional<NearestPair> nearest_within_by_scan(std::span<const float> means, const PairLsd& lsd,
                                                  double limit) {
  std::optional<NearestPair> best;
  for (std::size_t j = 0; j < means.size(); ++j) {
    for (std::size_t k = j + 1; k < means.size(); ++k) {
      const std::optional<NearestPair> candidate = pair_at(means, lsd, j, k, limit);
      if (candidate && nearer(*candidate, best)) best = candidate;
    }
  }
  return best;
}

}  // namespace taxweight::methods
