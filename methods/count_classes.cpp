// The species by their distinct specimen counts.
// Tested in tests/methods/count_classes_test.cpp.
#include "methods/count_classes.h"

#include <algorithm>

namespace taxweight::methods {

namespace {

// Counts spread over at most this many values are classed through a table
// indexed by the count; beyond, sorting every count costs less.
constexpr std::int64_t kTableSpan = 1 << 16;

}  // namespace

CountClasses count_classes_by_sort(std::span<const std::int32_t> counts) {
  CountClasses c;
  c.distinct.assign(counts.begin(), counts.end());
  std::sort(c.distinct.begin(), c.distinct.end());
  c.distinct.erase(std::unique(c.distinct.begin(), c.distinct.end()), c.distinct.end());
  c.species_of.assign(c.distinct.size(), 0);
  c.class_of.reserve(counts.size());
  for (const std::int32_t n : counts) {
    const auto at = std::lower_bound(c.distinct.begin(), c.distinct.end(), n) - c.distinct.begin();
    c.class_of.push_back(static_cast<std::uint32_t>(at));
    ++c.species_of[static_cast<std::size_t>(at)];
  }
  return c;
}

CountClasses count_classes(std::span<const std::int32_t> counts) {
  if (counts.empty()) return {};
  const auto [fewest, most] = std::minmax_element(counts.begin(), counts.end());
  const std::int64_t low = *fewest;
  const std::int64_t span = std::int64_t{*most} - low + 1;
  if (span > kTableSpan) return count_classes_by_sort(counts);
  // The species of each count, then the class of each count present.
  auto slot = [low](std::int32_t n) { return static_cast<std::size_t>(n - low); };
  std::vector<std::size_t> of_count(static_cast<std::size_t>(span), 0);
  for (const std::int32_t n : counts) ++of_count[slot(n)];
  CountClasses c;
  std::vector<std::uint32_t> class_of_count(of_count.size(), 0);
  for (std::size_t at = 0; at < of_count.size(); ++at) {
    if (of_count[at] == 0) continue;
    class_of_count[at] = static_cast<std::uint32_t>(c.distinct.size());
    c.distinct.push_back(static_cast<std::int32_t>(low + static_cast<std::int64_t>(at)));
    c.species_of.push_back(of_count[at]);
  }
  c.class_of.resize(counts.size());
  for (std::size_t j = 0; j < counts.size(); ++j) c.class_of[j] = class_of_count[slot(counts[j])];
  return c;
}

}  // namespace taxweight::methods
