// The analysis in double precision: its sweep against the all-pairs scan,
// and the weighing by it (--precision double) on designs where single
// precision is plainly wrong, worked from the definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "methods/double_analysis.h"
#include "methods/sorted_means.h"
#include "tests/support/seeded_random.h"
#include "tests/support/study_builders.h"
#include "tests/support/written.h"
#include "weigh/weigh.h"
#include "writers/writers.h"

namespace taxweight {
namespace {

using test_support::SeededRandom;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Means on a grid of a quarter, copies of earlier means, an earlier mean
// plus exactly a pair's lsd, decimals, and NaN.
std::vector<double> generated_means(SeededRandom& random, std::size_t n,
                                    const methods::DoubleLsd& lsd) {
  std::vector<double> means;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t kind = random.below(20);
    double m;
    if (kind < 6 || means.empty()) {
      m = static_cast<double>(random.below(24)) * 0.25;
    } else if (kind < 10) {
      m = static_cast<double>(random.below(1000)) / 100.0;
    } else if (kind < 13) {
      m = means[random.below(static_cast<std::uint32_t>(means.size()))];
    } else if (kind < 18) {
      const std::size_t j = random.below(static_cast<std::uint32_t>(means.size()));
      m = means[j] + lsd(j, i);
    } else {
      m = kNaN;
    }
    means.push_back(m);
  }
  return means;
}

TEST(DoublePairs, TheSweepAndTheClassesCountThePairsOfTheScan) {
  SeededRandom random(12);
  constexpr double kMeanSquares[] = {0.01, 0.3, 2.0, 0.0};
  for (int design = 0; design < 3000; ++design) {
    const std::size_t n = 2 + random.below(design % 50 == 0 ? 1200 : 40);
    // One count for all, a few, or many distinct counts.
    const std::uint32_t most = design % 3 == 0 ? 1 : design % 3 == 1 ? 6 : 300;
    std::vector<std::int32_t> counts(n);
    for (auto& c : counts) c = static_cast<std::int32_t>(2 + random.below(most));
    const double q = design % 11 == 0 ? -3.0 : 3.5;
    const methods::DoubleLsd lsd(counts, q, kMeanSquares[random.below(std::size(kMeanSquares))]);
    const std::vector<double> means = generated_means(random, n, lsd);
    const std::int64_t scan = methods::double_pairs_alike_by_scan(means, lsd);
    ASSERT_EQ(methods::double_pairs_alike(means, lsd), scan) << "design " << design;
    ASSERT_EQ(methods::double_pairs_alike_by_classes(means, lsd), scan) << "design " << design;
  }
}

// The count from an order of the species that is nearly that of their
// means (the method's sort of its single-precision means, off where two
// means round apart): moved into place when out by a little, sorted afresh
// when out by much or when the order leaves species out.
TEST(DoublePairs, FromANearlyAscendingOrderTheCountOfTheScan) {
  SeededRandom random(14);
  for (int design = 0; design < 2000; ++design) {
    const std::size_t n = 2 + random.below(design % 50 == 0 ? 1200 : 40);
    const std::uint32_t most = design % 3 == 0 ? 1 : design % 3 == 1 ? 6 : 300;
    std::vector<std::int32_t> counts(n);
    for (auto& c : counts) c = static_cast<std::int32_t>(2 + random.below(most));
    const methods::DoubleLsd lsd(counts, 3.5, 0.3);
    const std::vector<double> means = generated_means(random, n, lsd);
    const std::int64_t scan = methods::double_pairs_alike_by_scan(means, lsd);
    // Rounded to single precision, and some nudged by a few units in the
    // last place, so that neighbours swap; or the species at random.
    std::vector<float> near(n);
    for (std::size_t j = 0; j < n; ++j) {
      near[j] = static_cast<float>(means[j]);
      if (random.below(4) == 0) near[j] *= 1.0f + 1e-6f * static_cast<float>(random.below(5));
    }
    std::vector<methods::SortedMean> order = methods::means_by_value(near).finite;
    if (design % 5 == 0) {
      for (std::size_t j = order.size(); j > 1; --j)
        std::swap(order[j - 1], order[random.below(static_cast<std::uint32_t>(j))]);
    }
    if (design % 7 == 0 && !order.empty()) order.pop_back();
    ASSERT_EQ(methods::double_pairs_alike(means, lsd, order), scan) << "design " << design;
  }
}

// The degree that counts from the method's sort gives the bits of the one
// that sorts its own means.
TEST(DoublePairs, TheDegreeFromTheMethodsSortGivesTheSameBits) {
  SeededRandom random(15);
  for (int design = 0; design < 300; ++design) {
    const std::size_t species = 2 + random.below(design % 10 == 0 ? 700 : 60);
    std::vector<std::vector<float>> rows(species);
    std::vector<float> means;
    for (auto& row : rows) {
      const std::size_t n = 2 + random.below(4);
      for (std::size_t i = 0; i < n; ++i)
        row.push_back(static_cast<float>(random.below(400)) / 64.0f + 0.1f);
      float sum = 0.0f;
      for (const float v : row) sum += v;
      means.push_back(sum / static_cast<float>(n));
    }
    const std::vector<std::span<const float>> measured(rows.begin(), rows.end());
    const methods::DoubleDegree plain = methods::double_degree(measured, 3.5);
    const methods::DoubleDegree ordered =
        methods::double_degree(measured, 3.5, methods::means_by_value(means));
    EXPECT_EQ(ordered.pairs_alike, plain.pairs_alike) << "design " << design;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(ordered.d), std::bit_cast<std::uint64_t>(plain.d))
        << "design " << design;
  }
}

// Each pair's lsd is the Tukey-Kramer lsd, within the bounds of the most and
// the fewest specimens.
TEST(DoublePairs, EachPairsLsdFromItsCounts) {
  const std::vector<std::int32_t> counts = {4, 9, 4, 25};
  const double q = 3.0, ms = 2.0;
  const methods::DoubleLsd lsd(counts, q, ms);
  EXPECT_EQ(lsd.smallest(), q * std::sqrt(ms / 25.0));
  EXPECT_EQ(lsd.largest(), q * std::sqrt(ms / 4.0));
  EXPECT_EQ(lsd(0, 2), q * std::sqrt(ms / 4.0));
  EXPECT_NEAR(lsd(1, 3), q * std::sqrt(ms / 2.0 * (1.0 / 9.0 + 1.0 / 25.0)), 1e-15);
  EXPECT_EQ(lsd(1, 3), lsd(3, 1));
}

// Two species near 1000, their measurements alternately one below and one
// above their means 1001 and 1001.5: each squared deviation is 1, so the
// residual sum of squares is N and its mean square N / (N - 2), the means
// exact in double precision. In single precision the running sum of
// squares, near 10^12 for a million measurements, is kept to multiples of
// 2^16, and the analysis is lost.
datafile::Study alternating(std::size_t first, std::size_t second) {
  std::vector<std::vector<float>> species(2);
  for (std::size_t i = 0; i < first; ++i) species[0].push_back(i % 2 == 0 ? 1000.0f : 1002.0f);
  for (std::size_t i = 0; i < second; ++i) species[1].push_back(i % 2 == 0 ? 1000.5f : 1002.5f);
  datafile::Study study;
  study.species = {"Apis", "Bombus"};
  study.characters.push_back(test_support::continuous("wing", species));
  return study;
}

TEST(WeighInDouble, ManyMeasurementsGiveTheValuesOfTheDefinitions) {
  struct Case {
    std::size_t first, second;
  } cases[] = {{500'000, 500'000}, {400'000, 600'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second));
    const datafile::Study study = alternating(c.first, c.second);
    // An lsd near 1.4, for a pair 0.5 apart.
    const float q = 1000.0f;
    datafile::WeighOptions options;
    options.fixed_q = q;
    const datafile::CharacterWeight single = datafile::weigh_study(study, options).characters[0];
    options.precision = datafile::Precision::double_precision;
    const datafile::CharacterWeight twice = datafile::weigh_study(study, options).characters[0];

    const double n = static_cast<double>(c.first + c.second);
    const double ms = n / (n - 2.0);
    const double smallest = q * std::sqrt(ms / static_cast<double>(std::max(c.first, c.second)));
    const double largest = q * std::sqrt(ms / static_cast<double>(std::min(c.first, c.second)));
    const double pair =
        q * std::sqrt(ms / 2.0 *
                      (1.0 / static_cast<double>(c.first) + 1.0 / static_cast<double>(c.second)));
    ASSERT_GT(pair, 0.5);  // the means 0.5 apart are alike: D = 0
    ASSERT_TRUE(twice.weighed);
    EXPECT_EQ(twice.precision, datafile::Precision::double_precision);
    EXPECT_EQ(twice.d, 0.0f);
    EXPECT_EQ(twice.weights.wd, 1.0f);
    EXPECT_EQ(twice.weights.wa, 6.0f);
    EXPECT_EQ(twice.grade, 0);
    EXPECT_EQ(twice.means, (std::vector<float>{1001.0f, 1001.5f}));
    EXPECT_EQ(twice.lsd_smallest, static_cast<float>(smallest));
    EXPECT_EQ(twice.lsd_largest, static_cast<float>(largest));
    if (c.first == c.second) {
      EXPECT_EQ(twice.lsd, static_cast<float>(smallest));
    } else {
      EXPECT_TRUE(std::isnan(twice.lsd));
    }
    EXPECT_TRUE(std::isnan(twice.d_in_double));  // nothing to compare with
    for (const std::string& note : twice.notes)
      EXPECT_EQ(note.find("rounding-sensitive"), std::string::npos) << note;

    // The method's single precision tells the two means apart, and says
    // that double precision differs, naming the option: the design is
    // beyond the dialogue's 999 specimens.
    ASSERT_TRUE(single.weighed);
    EXPECT_EQ(single.precision, datafile::Precision::single_precision);
    EXPECT_NE(single.d, 0.0f);
    EXPECT_EQ(single.d_in_double, 0.0f);
    const std::string joined = datafile::joined_notes(single);
    EXPECT_NE(joined.find("rounding-sensitive: in double precision D = 0.0000: give --precision "
                          "double for the analysis in double precision"),
              std::string::npos)
        << joined;
    EXPECT_NE(joined.find(" in double: give --precision double"), std::string::npos) << joined;
  }
}

// Within the dialogue's limits the notes do not name the option, and the
// JSON says which arithmetic weighed each record.
TEST(WeighInDouble, TheNoteAndTheRecordSayWhichPrecision) {
  const datafile::Study study = alternating(998, 998);
  datafile::WeighOptions options;
  options.fixed_q = 5.0f;
  const datafile::WeighedStudy single = datafile::weigh_study(study, options);
  EXPECT_EQ(datafile::joined_notes(single.characters[0]).find("--precision"), std::string::npos);
  options.precision = datafile::Precision::double_precision;
  const datafile::WeighedStudy twice = datafile::weigh_study(study, options);
  for (const auto& [weighed, word] : {std::pair{&single, "single"}, std::pair{&twice, "double"}}) {
    const auto records =
        nlohmann::json::parse(test_support::written(datafile::json_table, *weighed, {}));
    EXPECT_EQ(records.at(0).at("precision"), word);
  }
}

}  // namespace
}  // namespace taxweight
