// The means by value, by the radix sort of many means and the comparison
// sort of few, against a plain sort of the same means: ties, zeros of both
// signs, subnormals, the largest floats, infinities and NaN.
#include "methods/sorted_means.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "tests/support/seeded_random.h"

namespace taxweight::methods {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using test_support::SeededRandom;

std::vector<float> generated_means(SeededRandom& random, std::size_t n) {
  constexpr float kSpecial[] = {kNaN,  kInf, -kInf,  3.4028235e38f, -3.4028235e38f,
                                -0.0f, 0.0f, 1e-45f, -1e-45f};
  std::vector<float> means;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t kind = random.below(10);
    if (kind < 3 || means.empty()) {
      means.push_back(static_cast<float>(random.below(50)) / 4.0f - 6.0f);
    } else if (kind < 6) {
      means.push_back(std::bit_cast<float>(random.bits32()));
    } else if (kind < 8) {
      means.push_back(means[random.below(static_cast<std::uint32_t>(means.size()))]);
    } else {
      means.push_back(kSpecial[random.below(std::size(kSpecial))]);
    }
  }
  return means;
}

TEST(MeansByValue, SortsAsAPlainSortOfTheSameMeans) {
  SeededRandom random(21);
  for (const std::size_t n : {0u, 1u, 2u, 7u, 100u, 511u, 512u, 513u, 5000u, 70000u}) {
    const std::vector<float> means = generated_means(random, n);
    const MeansByValue m = means_by_value(means);
    // The general path: every finite mean with its species, by value, and
    // the others by a scan.
    std::vector<std::pair<float, std::size_t>> finite;
    std::vector<std::size_t> infinite, not_a_number;
    for (std::size_t j = 0; j < n; ++j) {
      if (std::isnan(means[j])) {
        not_a_number.push_back(j);
      } else if (std::isinf(means[j])) {
        infinite.push_back(j);
      } else {
        finite.emplace_back(means[j], j);
      }
    }
    EXPECT_EQ(m.infinite, infinite) << n;
    EXPECT_EQ(m.not_a_number, not_a_number) << n;
    ASSERT_EQ(m.finite.size(), finite.size()) << n;
    std::vector<std::pair<std::uint32_t, std::size_t>> got, want;
    for (std::size_t i = 0; i < finite.size(); ++i) {
      if (i > 0) {
        EXPECT_LE(m.finite[i - 1].value, m.finite[i].value) << n << " at " << i;
      }
      got.emplace_back(std::bit_cast<std::uint32_t>(m.finite[i].value), m.finite[i].species);
      want.emplace_back(std::bit_cast<std::uint32_t>(finite[i].first), finite[i].second);
    }
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << n;
  }
}

}  // namespace
}  // namespace taxweight::methods
