// The weighting methods as plain functions of their data: the worked examples
// and the telling cases to the last bit, groups beyond the dialogue's tables,
// and the weights and grades of the report.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "methods/continuous_analysis.h"
#include "methods/discrete_analysis.h"
#include "methods/grade_report.h"

namespace taxweight::methods {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Bits of a D, or of a NaN of any sign and payload.
std::uint32_t degree_bits(float d) { return std::isnan(d) ? bits(kNaN) : bits(d); }

DiscreteDegree degree_of_counts(const std::vector<std::int32_t>& counts) {
  std::int32_t species = 0;
  for (const std::int32_t c : counts) species += c;
  return discrete_degree(counts, species);
}

TEST(DiscreteDegree, TellingCasesToTheLastBit) {
  struct Case {
    std::vector<std::int32_t> counts;
    std::int64_t prod;
    std::uint32_t g;
    float d;
    bool refused;
    // clang-format off
  } cases[] = {
      {{3, 2, 1}, 6, 0x3FE89769 /* 1.8171207 */, 2.9571984f, false},
      {{2, 2}, 4, 0x40000000, 0.0f, false},
      {{2, 2, 2}, 8, 0x40000000, 2.5f, false},
      {{1, 1, 1, 1, 1}, 1, 0x3F800000, 5.0f, false},
      {{1, 1, 1, 3}, 3, 0x3FA8751D /* 1.316074 */, 4.209815f, false},
      // The exponent 1/3 rounded to 0.33333334 makes g = 10.000001, not 10.
      {{10, 10, 10}, 1000, 0x41200001, 1.7857139f, false},
      {{1}, 1, 0x3F800000, 5.0f, false},
      {{1, 1}, 1, 0x3F800000, kNaN, false},  // 0 / 0: a NaN is not refused
      {{5}, 5, 0x40A00000, -8.333333f, true},
      {{2}, 2, 0x40000000, -kInf, true},
      {{4, 0}, 0, 0x00000000, 10.0f, true},
      {{2, 0}, 0, 0x00000000, kInf, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    const DiscreteDegree r = degree_of_counts(c.counts);
    const std::string what = ::testing::PrintToString(c.counts);
    EXPECT_TRUE(r.product_fits) << what;
    EXPECT_EQ(r.product, c.prod) << what;
    EXPECT_EQ(bits(r.geometric_mean), c.g) << what;
    EXPECT_EQ(degree_bits(r.d), degree_bits(c.d)) << what << ": " << r.d;
    EXPECT_EQ(r.refused, c.refused) << what;
  }
}

TEST(DiscreteDegree, AGroupWithoutSpeciesHasNoDegree) {
  for (const std::int32_t nuto : {0, -5}) {
    const DiscreteDegree r = discrete_degree({}, nuto);
    EXPECT_TRUE(std::isnan(r.d)) << nuto;
    EXPECT_FALSE(r.refused) << nuto;
  }
}

// Worked in exact arithmetic: the exponent 1/nusta rounded to single
// precision, the power of the exact product (converted to single precision
// while the product fits 64 bits), rounded to single precision; then D in
// extended precision, rounded once.
TEST(DiscreteDegree, LargeProductsStayWithinTheMethod) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> counts;
    bool prod_fits;
    std::int64_t prod;  // when it fits
    std::uint32_t g, d;
  };
  std::vector<std::int32_t> threes_and_a_two(19, 3);
  threes_and_a_two.push_back(2);
  std::vector<std::int32_t> hundred(32, 3);
  hundred.insert(hundred.end(), {2, 2});
  std::vector<std::int32_t> five_hundred(166, 3);
  five_hundred.push_back(2);
  // clang-format off
  const Case cases[] = {
      // Beyond the 32-bit range: 59 species, product 2,324,522,934.
      {"19 x 3 and 2", threes_and_a_two, true, 2324522934, 0x403C2590 /* 2.9397926 */,
       0x40951C25 /* 4.6596856 */},
      // The largest product of 100 species, 3^32 * 4.
      {"32 x 3 and 2 x 2", hundred, true, 7412080755407364, 0x403B798D /* 2.9292939 */,
       0x4099B345 /* 4.8031335 */},
      // 120 species: 3^40 exceeds 64 bits.
      {"40 x 3", std::vector<std::int32_t>(40, 3), false, 0, 0x40400000 /* 3 */,
       0x409A9387 /* 4.8305087 */},
      // 500 species: 3^166 * 2 and 2^250 exceed single precision too.
      {"166 x 3 and 2", five_hundred, false, 0, 0x403F88CF /* 2.9927251 */,
       0x409EB833 /* 4.9599853 */},
      {"250 x 2", std::vector<std::int32_t>(250, 2), false, 0, 0x40000000 /* 2 */,
       0x409F5B81 /* 4.9799199 */},
      {"500 x 1", std::vector<std::int32_t>(500, 1), true, 1, 0x3F800000, 0x40A00000},
      {"250 and 250", {250, 250}, true, 62500, 0x437A0000 /* 250 */, 0x00000000},
  };
  // clang-format on
  for (const auto& c : cases) {
    const DiscreteDegree r = degree_of_counts(c.counts);
    EXPECT_EQ(r.product_fits, c.prod_fits) << c.what;
    if (c.prod_fits) {
      EXPECT_EQ(r.product, c.prod) << c.what;
    }
    EXPECT_EQ(bits(r.geometric_mean), c.g) << c.what << ": g = " << r.geometric_mean;
    EXPECT_EQ(bits(r.d), c.d) << c.what << ": D = " << r.d;
    EXPECT_FALSE(r.refused) << c.what;
  }
}

// A character measured on `species`, each entry the measurements of one
// species.
struct Design {
  std::vector<std::vector<float>> species;
  std::int32_t nex;
  float q;
  std::vector<float> somac, mediacol;

  ContinuousDegree run() {
    std::vector<std::span<const float>> rows(species.begin(), species.end());
    somac.assign(species.size(), -1.0f);
    mediacol.assign(species.size(), -1.0f);
    const MeasuredCharacter character{static_cast<std::int32_t>(species.size()), nex, q, rows};
    return continuous_degree(character, somac, mediacol);
  }
};

Design three_species(float q) { return {{{1, 2}, {3, 4}, {10, 11}}, 2, q, {}, {}}; }

TEST(ContinuousDegree, AnalysisOfVarianceOfTheWorkedExampleToTheLastBit) {
  Design design = three_species(5.91f);
  const ContinuousDegree r = design.run();
  EXPECT_EQ(r.df.total, 5);
  EXPECT_EQ(r.df.between, 2);
  EXPECT_EQ(r.df.residual, 3);
  EXPECT_EQ(r.grand_sum, 31.0f);
  EXPECT_EQ(r.grand_squares, 251.0f);
  EXPECT_EQ(design.somac, (std::vector<float>{3.0f, 7.0f, 21.0f}));
  EXPECT_EQ(design.mediacol, (std::vector<float>{1.5f, 3.5f, 10.5f}));
  EXPECT_EQ(bits(r.correction), 0x43202AABu);     // 160.16667
  EXPECT_EQ(bits(r.total_squares), 0x42B5AAAAu);  // 90.83333
  EXPECT_EQ(r.species_squares, 249.5f);
  EXPECT_EQ(bits(r.between_squares), 0x42B2AAAAu);  // 89.33333
  EXPECT_EQ(r.residual_squares, 1.5f);
  EXPECT_EQ(r.residual_mean_square, 0.5f);
  EXPECT_EQ(bits(r.residual_deviation), 0x3F3504F3u);  // 0.7071068
  EXPECT_EQ(bits(r.lsd), 0x403D1EB8u);                 // 2.9549999
  EXPECT_EQ(r.pairs, 3);
  EXPECT_EQ(r.pairs_alike, 1.0f);  // of the differences 2, 9 and 7 only the first
  EXPECT_EQ(r.numerator, 2.0f);
  EXPECT_EQ(r.denominator, 6.0f);
  EXPECT_EQ(bits(r.d), 0x40555555u);  // 3.3333333
}

TEST(ContinuousDegree, PairsWithinTheLeastSignificantDifferenceAreAlike) {
  struct Case {
    float q;
    float dms;
    float zsoma;
    float d;
    // clang-format off
  } cases[] = {
      {4.0f, 2.0f, 1.0f, 3.3333333f},  // a difference equal to dms counts as alike
      {3.9f, 1.95f, 0.0f, 5.0f},
      {20.0f, 10.0f, 3.0f, 0.0f},
      {0.0f, 0.0f, 0.0f, 5.0f},
      {-1.0f, -0.5f, 0.0f, 5.0f},
  };
  // clang-format on
  for (const auto& c : cases) {
    Design design = three_species(c.q);
    const ContinuousDegree r = design.run();
    EXPECT_EQ(r.lsd, c.dms) << "q = " << c.q;
    EXPECT_EQ(r.pairs_alike, c.zsoma) << "q = " << c.q;
    EXPECT_EQ(r.d, c.d) << "q = " << c.q;
  }
}

TEST(ContinuousDegree, TwoSpeciesWithinOneLeastSignificantDifference) {
  Design design{{{4, 5, 6}, {4.5f, 5.5f, 6.5f}}, 3, 3.46f, {}, {}};
  const ContinuousDegree r = design.run();
  EXPECT_EQ(r.df.residual, 4);
  EXPECT_EQ(r.residual_mean_square, 1.0f);
  EXPECT_EQ(bits(r.lsd), bits(1.997632f));
  EXPECT_EQ(r.pairs_alike, 1.0f);
  EXPECT_EQ(r.d, 0.0f);
}

// Species measured without spread. The running sums of 0.8 cancel to a
// residual sum of squares of -0.0000763 (worked in exact arithmetic with the
// method's roundings); taken as 0, equal means are alike and unequal ones
// differ.
TEST(ContinuousDegree, ANegativeResidualSumOfSquaresFromRoundingIsTakenAsZero) {
  const std::vector<float> alike(22, 0.8f);
  Design identical{std::vector<std::vector<float>>(7, alike), 22, 4.0f, {}, {}};
  ContinuousDegree r = identical.run();
  EXPECT_EQ(r.residual_squares, 0.0f);
  EXPECT_FALSE(std::signbit(r.residual_squares));
  EXPECT_EQ(r.lsd, 0.0f);
  EXPECT_EQ(r.pairs_alike, 21.0f);  // all 21 pairs
  EXPECT_EQ(r.d, 0.0f);

  // Six species alike and a seventh at 0.9: the 6 pairs with it differ.
  Design one_apart = identical;
  one_apart.species[6].assign(22, 0.9f);
  r = one_apart.run();
  EXPECT_EQ(r.residual_squares, 0.0f);
  EXPECT_EQ(r.pairs_alike, 15.0f);
  EXPECT_EQ(bits(r.d), 0x3FB6DB6Eu);  // (1 - 30/42) * 5 = 1.4285715
}

TEST(ContinuousDegree, SumsThatCancelExactlyGiveAZeroResidual) {
  // 1.1 and 1.1, 2.3 and 2.3, 3.7 and 3.7: every pair of unequal means differs.
  Design design{{{1.1f, 1.1f}, {2.3f, 2.3f}, {3.7f, 3.7f}}, 2, 4.0f, {}, {}};
  const ContinuousDegree r = design.run();
  EXPECT_EQ(bits(r.residual_squares), 0u);
  EXPECT_EQ(r.lsd, 0.0f);
  EXPECT_EQ(r.pairs_alike, 0.0f);
  EXPECT_EQ(r.d, 5.0f);
}

TEST(ContinuousDegree, DegenerateDesignsGiveNaNNotAStop) {
  // One specimen per species: 0/0 residual mean square, no pair counts, D = 5.
  Design single{{{1}, {2}, {3}}, 1, 4.0f, {}, {}};
  ContinuousDegree r = single.run();
  EXPECT_EQ(r.df.residual, 0);
  EXPECT_TRUE(std::isnan(r.lsd));
  EXPECT_EQ(r.pairs_alike, 0.0f);
  EXPECT_EQ(r.d, 5.0f);

  // One species: no pairs and D = 0/0.
  Design alone{{{1, 2}}, 2, 4.0f, {}, {}};
  r = alone.run();
  EXPECT_EQ(r.pairs, 0);
  EXPECT_TRUE(std::isnan(r.d));

  // No specimens: the means are 0/0, nothing is alike, D = 5.
  Design empty{std::vector<std::vector<float>>(4), 0, 4.0f, {}, {}};
  r = empty.run();
  EXPECT_TRUE(std::isnan(r.lsd));
  EXPECT_EQ(r.pairs_alike, 0.0f);
  EXPECT_EQ(r.d, 5.0f);

  // A negative species count: no pairs, a positive denominator, D = 5.
  const MeasuredCharacter negative{-3, 2, 4.0f, {}};
  EXPECT_EQ(continuous_degree(negative, {}, {}).d, 5.0f);
}

TEST(ContinuousDegree, AGroupOf300Species) {
  // Species j is measured c - 0.5, c and c + 0.5 with c = 10 + (j mod 20) / 2:
  // 20 means, 15 species each. Residual mean square 150 / 600 = 0.25, so
  // dms = 3 * 0.5 / sqrt(3) = 0.866: means 0 or 0.5 apart are alike, 1 or
  // more differ. Alike: 20 * C(15, 2) = 2100 pairs of equal means and
  // 19 * 15 * 15 = 4275 of neighbouring ones, 6375 of the 44,850 pairs.
  Design design{{}, 3, 3.0f, {}, {}};
  for (int j = 0; j < 300; ++j) {
    const float c = 10.0f + static_cast<float>(j % 20) / 2.0f;
    design.species.push_back({c - 0.5f, c, c + 0.5f});
  }
  const ContinuousDegree r = design.run();
  EXPECT_EQ(r.df.residual, 600);
  EXPECT_EQ(r.residual_squares, 150.0f);
  EXPECT_EQ(r.residual_mean_square, 0.25f);
  EXPECT_EQ(bits(r.lsd), 0x3F5DB3D8u);  // 0.86602545
  EXPECT_EQ(r.pairs, 44850);
  EXPECT_EQ(r.pairs_alike, 6375.0f);
  EXPECT_EQ(bits(r.d), 0x408941EDu);  // (1 - 12750 / 89700) * 5 = 4.2892976
}

TEST(Weights, WeightsAndGradeFromTheStoredWD) {
  struct Case {
    float d;
    float wd, wa;
    int grade;
    // clang-format off
  } cases[] = {
      {0.0f, 1.0f, 6.0f, 0},  {5.0f, 6.0f, 1.0f, 4},  {1.0f, 2.0f, 5.0f, 0},
      {2.0f, 3.0f, 4.0f, 1},  {3.0f, 4.0f, 3.0f, 2},  {4.0f, 5.0f, 2.0f, 3},
      {2.5f, 3.5f, 3.5f, 2},
      // The next single-precision number above 1: D + 1 rounds to WD = 2.
      {1.0000001f, 2.0f, 5.0f, 0},
      // 3.3333333 + 1 lies halfway between two floats and goes to the even one.
      {3.3333333f, 4.333333f, 2.666667f, 3},
      {-0.5f, 0.5f, 6.5f, -1},  {5.5f, 6.5f, 0.5f, -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    const Weights w = compute_weights(c.d);
    EXPECT_EQ(w.wd, c.wd) << "D = " << c.d;
    EXPECT_EQ(w.wa, c.wa) << "D = " << c.d;
    EXPECT_EQ(grade_index(w.wd), c.grade) << "D = " << c.d;
  }
  const Weights nan = compute_weights(kNaN);
  EXPECT_TRUE(std::isnan(nan.wd) && std::isnan(nan.wa));
  EXPECT_EQ(grade_index(nan.wd), -1);
}

}  // namespace
}  // namespace taxweight::methods
