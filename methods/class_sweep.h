// The pairs alike among species grouped by their specimen counts. Under the
// Tukey-Kramer form a pair's lsd depends only on the two counts, so within
// one count class, and between two, every pair has the same lsd: the pairs
// alike are then counted by two pointers over each class's sorted means, in
// O(K) a pair of classes, however many pairs lie between the smallest and
// the largest lsd.
// Tested in tests/methods/pair_sweep_test.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace taxweight::methods {

// Pairs (i < t) of one class's means, `v` ascending, with alike(v[i], v[t]).
// Precondition: alike(x, y) holds for y = x and, for a fixed x, holds on a
// run of the sorted means about x (a difference rounded monotonely, against
// an lsd of at least 0).
template <typename Value, typename Alike>
std::int64_t alike_within(const std::vector<Value>& v, Alike alike) {
  std::int64_t count = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    end = std::max(end, i + 1);
    while (end < v.size() && alike(v[i], v[end])) ++end;
    count += static_cast<std::int64_t>(end - i - 1);
  }
  return count;
}

// Pairs (x of `a`, y of `b`), both ascending, with alike(x, y). For each x
// the partners alike form the run [lo, hi) of `b`, and both ends only move
// forward as x grows: a partner below x not alike with x is not alike with a
// larger x, and one above x alike with an earlier x is alike with x.
// Preconditions as for alike_within.
template <typename Value, typename Alike>
std::int64_t alike_across(const std::vector<Value>& a, const std::vector<Value>& b, Alike alike) {
  std::int64_t count = 0;
  std::size_t lo = 0, hi = 0;
  for (const Value x : a) {
    while (lo < b.size() && b[lo] < x && !alike(x, b[lo])) ++lo;
    hi = std::max(hi, lo);
    while (hi < b.size() && alike(x, b[hi])) ++hi;
    count += static_cast<std::int64_t>(hi - lo);
  }
  return count;
}

// The finite means, sorted ascending, split by class: `sorted` holds means
// with their `value` and `species` in ascending order, `class_of(species)`
// gives the class of a species.
template <typename Value, typename Sorted, typename ClassOf>
std::vector<std::vector<Value>> by_class(const Sorted& sorted, std::size_t classes,
                                         ClassOf class_of) {
  std::vector<std::vector<Value>> v(classes);
  for (const auto& m : sorted) v[class_of(m.species)].push_back(m.value);
  return v;
}

// The pairs alike of every pair of classes; `alike_under(a, b)` gives the
// predicate of classes a and b, or nothing when no pair of them is alike.
template <typename Value, typename AlikeUnder>
std::int64_t alike_by_classes(const std::vector<std::vector<Value>>& v, AlikeUnder alike_under) {
  std::int64_t count = 0;
  for (std::size_t a = 0; a < v.size(); ++a) {
    if (v[a].empty()) continue;
    if (const auto alike = alike_under(a, a)) count += alike_within(v[a], *alike);
    for (std::size_t b = a + 1; b < v.size(); ++b) {
      if (v[b].empty()) continue;
      if (const auto alike = alike_under(a, b)) count += alike_across(v[a], v[b], *alike);
    }
  }
  return count;
}

// Whether the classes pay against testing the band one pair at a time: a
// pass over every class for each class against the pairs of the band.
inline bool classes_pay(std::size_t classes, std::size_t means, std::int64_t band_pairs) {
  const auto c = static_cast<std::int64_t>(classes);
  return (c + 1) * static_cast<std::int64_t>(means) + c * c < band_pairs;
}

}  // namespace taxweight::methods
