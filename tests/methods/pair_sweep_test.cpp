// The sorted sweeps against the all-pairs scans they shortcut: the pairs
// alike, the pairs that differ, the pair nearest the lsd, and the lsd of
// each pair, on seeded generated means with ties, means exactly one lsd
// apart, NaN and infinite means, and every kind of lsd.
#include "methods/pair_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "methods/class_passes.h"
#include "methods/continuous_analysis.h"
#include "methods/means_alike.h"
#include "methods/nearest_pair.h"
#include "methods/pair_lsd.h"
#include "methods/sorted_means.h"
#include "methods/unequal_counts.h"
#include "tests/support/seeded_random.h"

namespace taxweight::methods {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using test_support::SeededRandom;

// An lsd of every kind: exact binary fractions, decimals, zero of both
// signs, negative, NaN, infinite, the least subnormal and near the largest.
constexpr float kLsds[] = {0.25f, 0.5f, 1.0f, 0.1f,  2.955f, 0.0f, -0.0f,
                           -1.0f, kNaN, kInf, -kInf, 1e-45f, 3e38f};

// Means drawn from a grid of half an lsd (exact when the lsd is a binary
// fraction), decimals, copies of earlier means, an earlier mean plus the
// lsd in single precision, and, in some designs, the special values.
std::vector<float> generated_means(SeededRandom& random, std::size_t n, float lsd, bool special) {
  const float step = std::isfinite(lsd) && lsd > 0.0f && lsd < 1e30f ? lsd / 2.0f : 0.25f;
  constexpr float kSpecial[] = {kNaN, kInf, -kInf, 3e38f, -3e38f, -0.0f, 0.0f, 1e-45f};
  std::vector<float> means;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t kind = random.below(special ? 20 : 17);
    float m;
    if (kind < 6 || means.empty()) {
      m = static_cast<float>(random.below(24)) * step;
    } else if (kind < 11) {
      m = static_cast<float>(random.below(1000)) / 100.0f;
    } else if (kind < 14) {
      m = means[random.below(static_cast<std::uint32_t>(means.size()))];
    } else if (kind < 17) {
      m = means[random.below(static_cast<std::uint32_t>(means.size()))] + step * 2.0f;
    } else {
      m = kSpecial[random.below(std::size(kSpecial))];
    }
    means.push_back(m);
  }
  return means;
}

// The pairs of differing_rows, one row after another.
std::vector<SpeciesPair> pairs_of_rows(std::span<const float> means, const PairLsd& lsd) {
  std::vector<SpeciesPair> pairs;
  std::size_t last_row = 0;
  differing_rows(means, lsd, [&](std::size_t j, std::span<const std::size_t> partners) {
    EXPECT_FALSE(partners.empty()) << "an empty row " << j;
    EXPECT_TRUE(pairs.empty() || j > last_row) << "row " << j << " out of order";
    last_row = j;
    for (const std::size_t k : partners) pairs.emplace_back(j, k);
  });
  return pairs;
}

std::string shown(const std::vector<float>& means, float lsd) {
  std::ostringstream text;
  text << "lsd " << lsd << ", means";
  for (const float m : means) text << ' ' << m;
  return text.str();
}

TEST(PairSweep, OneLsdCountsAndListsThePairsOfTheScan) {
  SeededRandom random(7);
  for (int design = 0; design < 3000; ++design) {
    const float lsd = kLsds[random.below(std::size(kLsds))];
    const std::size_t n = random.below(design % 50 == 0 ? 1200 : 40);
    const auto means = generated_means(random, n, lsd, design % 3 == 0);
    const std::string what = shown(means, lsd);
    const PairLsd one(lsd);
    ASSERT_EQ(pairs_alike_sorted(means, lsd), pairs_alike(means, lsd)) << what;
    ASSERT_EQ(pairs_alike_sorted(means, one, means_by_value(means)), pairs_alike(means, lsd))
        << what;
    const auto scanned = differing_pairs_by_scan(means, one);
    ASSERT_EQ(differing_pairs(means, lsd), scanned) << what;
    ASSERT_EQ(pairs_of_rows(means, one), scanned) << what;
  }
}

// The lsd of each pair from generated counts, and the extreme products of q
// and the residual deviation: zero, NaN and infinite.
TEST(PairSweep, EachPairsLsdCountsAndListsThePairsOfTheScan) {
  SeededRandom random(8);
  constexpr float kDeviations[] = {0.05f, 0.2f, 0.7f, 1.5f, 0.0f, kNaN, kInf};
  for (int design = 0; design < 3000; ++design) {
    const std::size_t n = random.below(design % 50 == 0 ? 1000 : 40);
    const std::uint32_t most = design % 4 == 0 ? 200 : 6;
    std::vector<std::int32_t> counts(n);
    for (auto& c : counts) c = static_cast<std::int32_t>(1 + random.below(most));
    const float deviation = kDeviations[random.below(std::size(kDeviations))];
    const float q = design % 7 == 0 ? -3.0f : 3.0f;
    const PairLsd lsd(counts, q, deviation);
    const auto means = generated_means(random, n, 0.25f, design % 3 == 0);
    const std::string what = shown(means, deviation);
    const std::int64_t scan = pairs_alike(means, lsd);
    ASSERT_EQ(pairs_alike_sorted(means, lsd), scan) << what;
    ASSERT_EQ(pairs_alike_by_classes(means, lsd), scan) << what;
    ASSERT_EQ(pairs_alike_sorted(means, lsd, means_by_value(means)), scan) << what;
    const auto scanned = differing_pairs_by_scan(means, lsd);
    ASSERT_EQ(differing_pairs(means, lsd), scanned) << what;
    ASSERT_EQ(pairs_of_rows(means, lsd), scanned) << what;
  }
}

// The table (up to PairLsd::kTableCounts distinct counts) and the lsd
// computed on demand give each pair the bits of pair_lsd, and the bounds
// are the least and the largest over the pairs.
TEST(PairLsd, EveryPairHasTheLsdOfItsCountsWithinTheBounds) {
  SeededRandom random(9);
  for (const std::uint32_t distinct : {1u, 3u, 40u, 128u, 129u, 400u}) {
    std::vector<std::int32_t> counts;
    for (std::uint32_t j = 0; j < 450; ++j) {
      counts.push_back(static_cast<std::int32_t>(1 + (j < distinct ? j : random.below(distinct))));
    }
    for (const float q : {3.5f, -2.0f}) {
      const float deviation = 0.37f;
      const PairLsd lsd(counts, q, deviation);
      float least = kInf, largest = -kInf;
      for (std::size_t i = 0; i < counts.size(); ++i) {
        for (std::size_t j = i + 1; j < counts.size(); ++j) {
          const float expected = pair_lsd(q, deviation, counts[i], counts[j]);
          ASSERT_EQ(std::bit_cast<std::uint32_t>(lsd(i, j)), std::bit_cast<std::uint32_t>(expected))
              << distinct << " counts, species " << i << " and " << j;
          least = std::min(least, expected);
          largest = std::max(largest, expected);
        }
      }
      EXPECT_EQ(lsd.smallest(), least) << distinct << " counts";
      EXPECT_EQ(lsd.largest(), largest) << distinct << " counts";
      EXPECT_EQ(lsd.uniform(), distinct == 1) << distinct << " counts";
    }
  }
}

TEST(NearestToLsd, SmallDesignsWorkedByHand) {
  struct Case {
    const char* what;
    std::vector<float> means;
    float lsd;
    bool found;
    std::size_t first, second;
    double distance;
    // clang-format off
  } cases[] = {
      // |1 - 3.001| = 2.000999928 (3.001 in single precision): 0.05 % of 2.
      {"one pair near", {1.0f, 5.0f, 3.001f, 9.0f}, 2.0f, true, 0, 2,
       (static_cast<double>(3.001f) - 1.0 - 2.0) / 2.0},
      // (0,1) and (1,2) are both exactly one lsd apart: the first in pair order.
      {"a tie", {0.0f, 1.0f, 2.0f}, 1.0f, true, 0, 1, 0.0},
      // The same means in another order: (0,2) comes before (1,2).
      {"a tie, reordered", {2.0f, 0.0f, 1.0f}, 1.0f, true, 0, 2, 0.0},
      // Equal means are a whole lsd from one lsd apart, as are means two lsd apart.
      {"equal means", {4.0f, 4.0f, 8.0f}, 2.0f, true, 0, 1, 1.0},
      {"NaN and infinite means left out", {kNaN, 3.0f, kInf, 0.0f}, 2.0f, true, 1, 3, 0.5},
      {"one finite mean", {kNaN, 3.0f, -kInf}, 2.0f, false, 0, 0, 0.0},
      {"lsd 0", {1.0f, 2.0f}, 0.0f, false, 0, 0, 0.0},
      {"lsd NaN", {1.0f, 2.0f}, kNaN, false, 0, 0, 0.0},
      {"lsd infinite", {1.0f, 2.0f}, kInf, false, 0, 0, 0.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    const auto nearest = nearest_to_lsd(c.means, c.lsd);
    ASSERT_EQ(nearest.has_value(), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(nearest->first, c.first) << c.what;
    EXPECT_EQ(nearest->second, c.second) << c.what;
    EXPECT_EQ(nearest->distance, c.distance) << c.what;
  }
}

TEST(NearestToLsd, NamesThePairOfTheScan) {
  SeededRandom random(10);
  for (int design = 0; design < 3000; ++design) {
    const float lsd = kLsds[random.below(std::size(kLsds))];
    const std::size_t n = random.below(design % 50 == 0 ? 1200 : 40);
    const auto means = generated_means(random, n, lsd, design % 3 == 0);
    const auto fast = nearest_to_lsd(means, lsd);
    const auto scan = nearest_to_lsd_by_scan(means, lsd);
    const std::string what = shown(means, lsd);
    const auto sorted_once = nearest_within(
        means, PairLsd(lsd), std::numeric_limits<double>::infinity(), means_by_value(means));
    ASSERT_EQ(sorted_once.has_value(), scan.has_value()) << what;
    if (scan) {
      EXPECT_EQ(sorted_once->first, scan->first) << what;
      EXPECT_EQ(sorted_once->second, scan->second) << what;
      EXPECT_EQ(sorted_once->distance, scan->distance) << what;
    }
    ASSERT_EQ(fast.has_value(), scan.has_value()) << what;
    if (!fast) continue;
    EXPECT_EQ(fast->first, scan->first) << what;
    EXPECT_EQ(fast->second, scan->second) << what;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fast->distance),
              std::bit_cast<std::uint64_t>(scan->distance))
        << what;
  }
}

// Under each pair's own lsd: species placed at or near their lsd from an
// earlier one (the pairs the rounding-sensitive note is for), among others.
TEST(NearestWithin, EachPairsLsdNamesThePairOfTheScan) {
  SeededRandom random(11);
  constexpr double kLimits[] = {0.001, 0.01, 1.0};
  constexpr float kApart[] = {1.0f, 1.0005f, 0.9995f, 1.002f, 0.5f};
  for (int design = 0; design < 2000; ++design) {
    const std::size_t n = random.below(design % 50 == 0 ? 1000 : 30);
    std::vector<std::int32_t> counts(n);
    for (auto& c : counts) c = static_cast<std::int32_t>(1 + random.below(design % 5 == 0 ? 1 : 8));
    const PairLsd lsd(counts, 3.0f, design % 40 == 0 ? kNaN : 0.2f);
    std::vector<float> means = generated_means(random, n, 0.25f, design % 3 == 0);
    for (std::size_t k = 1; k < n; ++k) {
      if (random.below(2) == 0) continue;
      const std::size_t j = random.below(static_cast<std::uint32_t>(k));
      means[k] = means[j] + lsd(j, k) * kApart[random.below(std::size(kApart))];
    }
    const double limit = kLimits[random.below(std::size(kLimits))];
    const auto scan = nearest_within_by_scan(means, lsd, limit);
    const std::string what = shown(means, lsd.smallest()) + ", limit " + std::to_string(limit);
    for (const auto& fast :
         {nearest_within(means, lsd, limit), nearest_within_by_classes(means, lsd, limit),
          nearest_within(means, lsd, limit, means_by_value(means))}) {
      ASSERT_EQ(fast.has_value(), scan.has_value()) << what;
      if (!fast) continue;
      EXPECT_EQ(fast->first, scan->first) << what;
      EXPECT_EQ(fast->second, scan->second) << what;
      EXPECT_EQ(fast->distance, scan->distance) << what;
    }
  }
}

// The one pass over each pair of count classes against the scans of every
// pair: its count of the finite pairs alike, the least distance to the lsd
// of each pair of classes to the bit, and the nearest pair and the method's
// count that take it. One class, two, and many; ties, means placed at and
// near their pair's lsd, the special means in some designs, and lsd of 0,
// below 0, NaN and infinite.
TEST(ClassPasses, CountAndLeastDistanceOfEachPairOfClassesAreTheScans) {
  SeededRandom random(13);
  constexpr std::uint32_t kMost[] = {1, 2, 3, 8, 12};
  constexpr float kDeviations[] = {0.2f, 0.05f, 1.5f, 0.0f, kNaN, kInf};
  constexpr float kApart[] = {1.0f, 1.0005f, 0.9995f, 1.002f, 0.5f, 0.0f};
  constexpr double kLimits[] = {0.001, 0.01, std::numeric_limits<double>::infinity()};
  const double none = std::numeric_limits<double>::infinity();
  for (int design = 0; design < 3000; ++design) {
    const std::size_t n = 1 + random.below(design % 50 == 0 ? 600 : 40);
    const std::uint32_t most = kMost[random.below(std::size(kMost))];
    std::vector<std::int32_t> counts(n);
    for (auto& c : counts) c = static_cast<std::int32_t>(2 + random.below(most));
    const float deviation =
        design % 4 == 0 ? kDeviations[random.below(std::size(kDeviations))] : 0.2f;
    const PairLsd lsd(counts, design % 9 == 0 ? -3.0f : 3.0f, deviation);
    std::vector<float> means = generated_means(random, n, 0.25f, design % 3 == 0);
    for (std::size_t k = 1; k < n; ++k) {
      if (random.below(2) == 0) continue;
      const std::size_t j = random.below(static_cast<std::uint32_t>(k));
      means[k] = means[j] + lsd(j, k) * kApart[random.below(std::size(kApart))];
    }
    const std::string what = shown(means, lsd.smallest()) + ", " + std::to_string(most) +
                             " counts, deviation " + std::to_string(deviation);
    const MeansByValue sorted = means_by_value(means);
    const ClassPasses passes = class_passes(sorted.finite, lsd);
    const std::size_t classes = lsd.classes();
    ASSERT_EQ(passes.classes, classes) << what;
    std::int64_t finite_alike = 0;
    std::vector<double> least_of(classes * classes, none);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        if (!std::isfinite(means[i]) || !std::isfinite(means[j])) continue;
        const float l = lsd(i, j);
        if (means_alike(means[i], means[j], l)) ++finite_alike;
        if (!(l > 0.0f) || !std::isfinite(l)) continue;
        const std::size_t a = std::min(lsd.class_of(i), lsd.class_of(j));
        const std::size_t b = std::max(lsd.class_of(i), lsd.class_of(j));
        least_of[a * classes + b] =
            std::min(least_of[a * classes + b], lsd_distance(means[i], means[j], l));
      }
    }
    ASSERT_EQ(passes.finite_alike, finite_alike) << what;
    for (std::size_t c = 0; c < least_of.size(); ++c) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(passes.least_of[c]),
                std::bit_cast<std::uint64_t>(least_of[c]))
          << "classes " << c / classes << " and " << c % classes << ", " << what;
    }
    const double limit = kLimits[random.below(std::size(kLimits))];
    const auto scan = nearest_within_by_scan(means, lsd, limit);
    ClassPasses counted;
    ASSERT_EQ(pairs_alike_sorted(means, lsd, sorted, counted), pairs_alike(means, lsd)) << what;
    const ClassPasses* const both[] = {&passes, &counted};
    for (const ClassPasses* taken : both) {
      const auto fast = nearest_within(means, lsd, limit, sorted, *taken);
      ASSERT_EQ(fast.has_value(), scan.has_value()) << what;
      if (!fast) continue;
      EXPECT_EQ(fast->first, scan->first) << what;
      EXPECT_EQ(fast->second, scan->second) << what;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(fast->distance),
                std::bit_cast<std::uint64_t>(scan->distance))
          << what;
    }
  }
}

// The degree that leaves its means sorted for the notes: the same bits as
// the one that does not, and the means sorted as means_by_value sorts them.
TEST(SortedOnce, TheDegreeThatKeepsItsSortGivesTheSameBits) {
  SeededRandom random(12);
  auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  for (int design = 0; design < 300; ++design) {
    const std::size_t species = 2 + random.below(design % 10 == 0 ? 700 : 60);
    const std::size_t most = 2 + random.below(4);
    std::vector<std::vector<float>> rows(species);
    for (auto& row : rows) {
      const std::size_t n =
          design % 2 == 0 ? most : 1 + random.below(static_cast<std::uint32_t>(most));
      for (std::size_t i = 0; i < n; ++i)
        row.push_back(static_cast<float>(random.below(40)) / 8.0f);
    }
    std::vector<std::span<const float>> measurements(rows.begin(), rows.end());
    std::vector<float> sums(species), means(species), sums_again(species), means_again(species);
    MeansByValue sorted;
    if (design % 2 == 0) {
      const MeasuredCharacter c{static_cast<std::int32_t>(species), static_cast<std::int32_t>(most),
                                4.5f, measurements};
      const ContinuousDegree plain = continuous_degree(c, sums, means);
      const ContinuousDegree kept = continuous_degree(c, sums_again, means_again, sorted);
      EXPECT_EQ(bits(plain.pairs_alike), bits(kept.pairs_alike)) << design;
      EXPECT_EQ(bits(plain.d), bits(kept.d)) << design;
    } else {
      const UnequalCountsCharacter c{4.5f, measurements};
      const UnequalCountsDegree plain = unequal_counts_degree(c, sums, means);
      const UnequalCountsDegree kept = unequal_counts_degree(c, sums_again, means_again, sorted);
      EXPECT_EQ(bits(plain.pairs_alike), bits(kept.pairs_alike)) << design;
      EXPECT_EQ(bits(plain.d), bits(kept.d)) << design;
    }
    const MeansByValue again = means_by_value(means);
    ASSERT_EQ(sorted.finite.size(), again.finite.size()) << design;
    for (std::size_t i = 0; i < again.finite.size(); ++i) {
      EXPECT_EQ(bits(sorted.finite[i].value), bits(again.finite[i].value)) << design;
      EXPECT_EQ(sorted.finite[i].species, again.finite[i].species) << design;
    }
    EXPECT_EQ(sorted.infinite, again.infinite) << design;
    EXPECT_EQ(sorted.not_a_number, again.not_a_number) << design;
  }
}

}  // namespace
}  // namespace taxweight::methods
