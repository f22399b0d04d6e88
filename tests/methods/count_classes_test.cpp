// The count classes gathered in one pass against those found by sorting the
// counts: few distinct counts in runs and scattered, as many as the pass
// keeps and one more, and many.
#include "methods/count_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/seeded_random.h"

namespace taxweight::methods {
namespace {

using test_support::SeededRandom;

void expect_same_classes(const std::vector<std::int32_t>& counts) {
  const CountClasses pass = count_classes(counts);
  const CountClasses sorted = count_classes_by_sort(counts);
  EXPECT_EQ(pass.distinct, sorted.distinct) << counts.size();
  EXPECT_EQ(pass.species_of, sorted.species_of) << counts.size();
  EXPECT_EQ(pass.class_of, sorted.class_of) << counts.size();
}

TEST(CountClasses, OnePassGivesTheClassesOfTheSort) {
  SeededRandom random(31);
  expect_same_classes({});
  expect_same_classes({5});
  expect_same_classes({3, 3});
  for (const std::uint32_t distinct : {1u, 2u, 11u, 63u, 64u, 65u, 1000u}) {
    for (const std::size_t n : {2u, 10u, 500u, 5000u}) {
      std::vector<std::int32_t> scattered, in_runs;
      for (std::size_t j = 0; j < n; ++j) {
        scattered.push_back(1 + static_cast<std::int32_t>(random.below(distinct)));
        in_runs.push_back(1 + static_cast<std::int32_t>(j * distinct / n));
      }
      expect_same_classes(scattered);
      expect_same_classes(in_runs);
    }
  }
}

}  // namespace
}  // namespace taxweight::methods
