// The sweep over sorted means that settles most pairs without a test; the
// pair sweeps and the graph of the letters share it.
// Tested in tests/methods/pair_sweep_test.cpp, tests/methods/letter_groups_test.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "methods/means_alike.h"
#include "methods/pair_lsd.h"

namespace taxweight::methods {

// Walks the `n` finite means `value(0)`, ..., `value(n - 1)`, sorted either
// way, and settles every pair (i, t), i < t: `alike(i, end)` for the
// partners t in (i, end), alike without a test (within the smallest lsd);
// `band(i, t)` for each partner left to test; `differ(i, from)` for the
// partners from `from` on, which differ without a test (beyond the largest).
// Both ends only move forward: a mean nearer to the far ones is no further
// from any of them. Precondition: smallest <= largest, or both NaN when every
// pair's lsd is NaN (then every pair lands in `differ`).
template <typename ValueAt, typename Alike, typename Band, typename Differ>
void sorted_sweep(std::size_t n, ValueAt value, float smallest, float largest, Alike alike,
                  Band band, Differ differ) {
  std::size_t lo = 0, hi = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float a = value(i);
    lo = std::max(lo, i + 1);
    while (lo < n && means_alike(a, value(lo), smallest)) ++lo;
    hi = std::max(hi, lo);
    while (hi < n && means_alike(a, value(hi), largest)) ++hi;
    alike(i, lo);
    for (std::size_t t = lo; t < hi; ++t) band(i, t);
    differ(i, hi);
  }
}

// The runs of sorted positions about each of `n` sorted finite means:
// alike without a test [near_lo, near_hi) (within the smallest lsd, the
// mean's own position included), possibly alike [far_lo, far_hi) (within
// the largest). Preconditions as for sorted_sweep.
struct SweepRuns {
  std::vector<std::size_t> near_lo, near_hi, far_lo, far_hi;
};
template <typename ValueAt>
SweepRuns sweep_runs(std::size_t n, ValueAt value, const PairLsd& lsd) {
  SweepRuns r{std::vector<std::size_t>(n), std::vector<std::size_t>(n), std::vector<std::size_t>(n),
              std::vector<std::size_t>(n)};
  sorted_sweep(
      n, value, lsd.smallest(), lsd.largest(),
      [&](std::size_t i, std::size_t end) { r.near_hi[i] = end; }, [](std::size_t, std::size_t) {},
      [&](std::size_t i, std::size_t from) { r.far_hi[i] = from; });
  // The lower ends, which only move forward too.
  std::size_t near = 0, far = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (near < i && !means_alike(value(near), value(i), lsd.smallest())) ++near;
    while (far < i && !means_alike(value(far), value(i), lsd.largest())) ++far;
    r.near_lo[i] = near;
    r.far_lo[i] = far;
  }
  return r;
}

// The lsd bounds give the sweep nothing to stand on: only when some pair's
// lsd is NaN and another's is not (a species without measurements).
inline bool bounds_unusable(const PairLsd& lsd) {
  return !lsd.uniform() && (std::isnan(lsd.smallest()) || std::isnan(lsd.largest()));
}

}  // namespace taxweight::methods
