// The species by their distinct specimen counts.
// Tested in tests/methods/count_classes_test.cpp.
#include "methods/count_classes.h"

#include <algorithm>

namespace taxweight::methods {

namespace {

// Beyond this many distinct counts, sorting every count costs less than
// keeping them in order one by one.
constexpr std::size_t kFewCounts = 64;

// The class of each species and the species of each class, `distinct`
// given.
void classify(std::span<const std::int32_t> counts, CountClasses& c) {
  c.species_of.assign(c.distinct.size(), 0);
  c.class_of.resize(counts.size());
  std::int32_t last = 0;
  std::uint32_t last_class = 0;
  for (std::size_t j = 0; j < counts.size(); ++j) {
    if (j == 0 || counts[j] != last) {
      last = counts[j];
      last_class = static_cast<std::uint32_t>(
          std::lower_bound(c.distinct.begin(), c.distinct.end(), last) - c.distinct.begin());
    }
    c.class_of[j] = last_class;
    ++c.species_of[last_class];
  }
}

}  // namespace

CountClasses count_classes_by_sort(std::span<const std::int32_t> counts) {
  CountClasses c;
  c.distinct.assign(counts.begin(), counts.end());
  std::sort(c.distinct.begin(), c.distinct.end());
  c.distinct.erase(std::unique(c.distinct.begin(), c.distinct.end()), c.distinct.end());
  classify(counts, c);
  return c;
}

CountClasses count_classes(std::span<const std::int32_t> counts) {
  CountClasses c;
  for (std::size_t j = 0; j < counts.size(); ++j) {
    const std::int32_t n = counts[j];
    if (j > 0 && n == counts[j - 1]) continue;
    const auto at = std::lower_bound(c.distinct.begin(), c.distinct.end(), n);
    if (at != c.distinct.end() && *at == n) continue;
    if (c.distinct.size() == kFewCounts) return count_classes_by_sort(counts);
    c.distinct.insert(at, n);
  }
  classify(counts, c);
  return c;
}

}  // namespace taxweight::methods
