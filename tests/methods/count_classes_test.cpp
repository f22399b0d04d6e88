// The count classes through a table indexed by the count against those
// found by sorting the counts: few distinct counts in runs and scattered,
// many, counts spread as widely as the table holds and wider, and the
// extremes of 32 bits.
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

TEST(CountClasses, TheTableGivesTheClassesOfTheSort) {
  SeededRandom random(31);
  expect_same_classes({});
  expect_same_classes({5});
  expect_same_classes({3, 3});
  expect_same_classes({1, 65536, 1, 65537});
  expect_same_classes({1, 65537, 65536, 2});
  expect_same_classes({0, 2147483647, -2147483647 - 1, 0});
  expect_same_classes({-5, -3, -5, 0});
  for (const std::uint32_t distinct : {1u, 2u, 11u, 64u, 1000u, 65536u, 65537u, 1u << 30}) {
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
