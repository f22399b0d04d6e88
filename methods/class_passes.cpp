// The pairs alike and the least distance to the lsd, one pass for each
// pair of count classes.
//
// For a mean x and the ascending means b of a class, the partners alike
// with x are the run [lo, hi) of alike_across (alike_within for x's own
// class). The pair nearest its lsd lies, on each side of x, at the last
// partner within the lsd or the first beyond it, the lsd compared in
// double precision rather than the method's extended precision rounded to
// single: the position where the difference passes the lsd in double
// precision is first where a predicate monotone over b turns true, so it is
// found from hi (above x) or lo (below x) by a step or two, rarely more.
// Tested in tests/methods/pair_sweep_test.cpp.
#include "methods/class_passes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "methods/class_sweep.h"
#include "methods/means_alike.h"

namespace taxweight::methods {

namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();

double difference(float a, float b) {
  return std::fabs(static_cast<double>(a) - static_cast<double>(b));
}

// The first position of [0, n) where a predicate that is false and then
// true holds, looked for from `at`.
template <typename Holds>
std::size_t turn_from(std::size_t at, std::size_t n, Holds holds) {
  while (at > 0 && holds(at - 1)) --at;
  while (at < n && !holds(at)) ++at;
  return at;
}

struct Pass {
  std::int64_t alike = 0;
  double least = kNone;  // the least | |x - y| - lsd |, over the lsd at the end
};

// The pairs (i < t) of one class's means `v`, ascending.
Pass within(const std::vector<float>& v, float lsd) {
  const double l = lsd;
  const std::size_t n = v.size();
  std::int64_t alike = 0;
  double least = kNone;
  std::size_t end = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = v[i];
    end = std::max(end, i + 1);
    while (end < n && means_alike(x, v[end], lsd)) ++end;
    alike += static_cast<std::int64_t>(end - i - 1);
    // The first partner above x beyond the lsd in double precision.
    const std::size_t split =
        turn_from(end, n, [&](std::size_t t) { return t > i && difference(x, v[t]) > l; });
    if (split > i + 1) least = std::min(least, std::fabs(difference(x, v[split - 1]) - l));
    if (split < n) least = std::min(least, std::fabs(difference(x, v[split]) - l));
  }
  return {alike, least};
}

// The pairs (x of `a`, y of `b`), both ascending.
Pass across(const std::vector<float>& a, const std::vector<float>& b, float lsd) {
  const double l = lsd;
  const std::size_t n = b.size();
  std::int64_t alike = 0;
  double least = kNone;
  std::size_t lo = 0, hi = 0;
  for (const float x : a) {
    while (lo < n && b[lo] < x && !means_alike(x, b[lo], lsd)) ++lo;
    hi = std::max(hi, lo);
    while (hi < n && means_alike(x, b[hi], lsd)) ++hi;
    alike += static_cast<std::int64_t>(hi - lo);
    auto distance = [&](std::size_t t) { return std::fabs(difference(x, b[t]) - l); };
    // Above x (b[t] >= x): the first partner beyond the lsd.
    const std::size_t split =
        turn_from(hi, n, [&](std::size_t t) { return b[t] >= x && difference(x, b[t]) > l; });
    if (split > 0 && b[split - 1] >= x) least = std::min(least, distance(split - 1));
    if (split < n) least = std::min(least, distance(split));
    // Below x: the first partner within the lsd, or the first above x.
    const std::size_t edge =
        turn_from(lo, n, [&](std::size_t t) { return b[t] >= x || difference(x, b[t]) <= l; });
    if (edge < n && b[edge] < x) least = std::min(least, distance(edge));
    if (edge > 0) least = std::min(least, distance(edge - 1));
  }
  return {alike, least};
}

bool usable(float lsd) { return lsd > 0.0f && std::isfinite(lsd); }

}  // namespace

ClassPasses class_passes(const std::vector<SortedMean>& finite, const PairLsd& lsd) {
  ClassPasses r;
  r.classes = lsd.classes();
  r.least_of.assign(r.classes * r.classes, kNone);
  const auto v = by_class<float>(finite, r.classes,
                                 [&](std::size_t species) { return lsd.class_of(species); });
  for (std::size_t a = 0; a < r.classes; ++a) {
    if (v[a].empty()) continue;
    for (std::size_t b = a; b < r.classes; ++b) {
      if (v[b].empty()) continue;
      const float l = lsd.between(a, b);
      if (!(l >= 0.0f)) continue;  // below 0 or NaN: no pair of the two classes is alike
      if (!usable(l)) {
        auto alike = [l](float x, float y) { return means_alike(x, y, l); };
        r.finite_alike += a == b ? alike_within(v[a], alike) : alike_across(v[a], v[b], alike);
        continue;
      }
      const Pass p = a == b ? within(v[a], l) : across(v[a], v[b], l);
      r.finite_alike += p.alike;
      r.least_of[a * r.classes + b] = p.least / static_cast<double>(l);
    }
  }
  return r;
}

}  // namespace taxweight::methods
