// The Tukey-Kramer form for unequal specimen counts: a design worked by hand
// to the last bit, the same bits as the method for equal counts when the
// counts are equal, and the verdicts of a plain double-precision
// Tukey-Kramer computation on generated designs.
#include "methods/unequal_counts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "methods/continuous_analysis.h"
#include "methods/means_alike.h"
#include "methods/pair_lsd.h"
#include "tests/support/seeded_random.h"

namespace taxweight::methods {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
// Every NaN counts as the same value.
std::uint32_t value_bits(float f) { return std::isnan(f) ? 0x7FC00000u : bits(f); }

struct Species {
  std::vector<std::vector<float>> measurements;
  std::vector<float> sums, means;

  UnequalCountsDegree run(float q) {
    const std::vector<std::span<const float>> rows(measurements.begin(), measurements.end());
    sums.assign(measurements.size(), -1.0f);
    means.assign(measurements.size(), -1.0f);
    return unequal_counts_degree({q, rows}, sums, means);
  }
};

// Worked in exact arithmetic, every step rounded to the 64-bit significand
// and stored to single precision as the method does:
//   A 1 3 (n 2, mean 2), B 4 5 6 (3, 5), C 5 6 7 8 (4, 6.5), D 9 (1, 9).
//   N = 10, k = 4, df 9, 3, 6. grand sum 54, grand squares 342.
//   correction 54^2 / 10 = 291.6 -> 291.60000610 (0x4391CCCD)
//   total 342 - that = 50.399993896 exactly; species squares 8 + 75 + 169 +
//   81 = 333; between 41.399993896; residual 9; mean square 9 / 6 = 1.5;
//   deviation sqrt(1.5) -> 1.2247449 (0x3F9CC471); q = 4.9 (0x409CCCCD).
// Each pair: h = 2 / (1/n_i + 1/n_j) -> float, s = sqrt(h) -> float,
// lsd = (q x deviation) / s -> float. B and D: h = 1.5, s is the deviation
// itself and the lsd is q. Each pair's own lsd decides: A and C differ at
// 4.5 > 3.675, though the lsd of A and D would take them; B and D are alike
// at 4 only because D was measured once (4.9, where B and C have 3.241).
TEST(UnequalCountsDegree, ADesignWorkedByHandToTheLastBit) {
  Species design{{{1, 3}, {4, 5, 6}, {5, 6, 7, 8}, {9}}, {}, {}};
  const float q = 4.9f;
  const UnequalCountsDegree r = design.run(q);
  EXPECT_EQ(r.measurements, 10);
  EXPECT_EQ(r.species, 4);
  EXPECT_EQ(r.df.total, 9);
  EXPECT_EQ(r.df.between, 3);
  EXPECT_EQ(r.df.residual, 6);
  EXPECT_EQ(r.grand_sum, 54.0f);
  EXPECT_EQ(r.grand_squares, 342.0f);
  EXPECT_EQ(design.sums, (std::vector<float>{4, 15, 26, 9}));
  EXPECT_EQ(design.means, (std::vector<float>{2, 5, 6.5f, 9}));
  EXPECT_EQ(bits(r.correction), 0x4391CCCDu);
  EXPECT_EQ(r.total_squares, 50.399993896484375f);
  EXPECT_EQ(r.species_squares, 333.0f);
  EXPECT_EQ(r.between_squares, 41.399993896484375f);
  EXPECT_EQ(r.residual_squares, 9.0f);
  EXPECT_EQ(r.residual_mean_square, 1.5f);
  EXPECT_EQ(bits(r.residual_deviation), 0x3F9CC471u);

  struct Pair {
    std::int32_t n_i, n_j;
    std::uint32_t h, lsd;
    // clang-format off
  } pairs[] = {
      {2, 3, 0x4019999A /* 2.4000001 */, 0x4077EC2E /* 3.8737903 */},  // A B: 3, alike
      {2, 4, 0x402AAAAB /* 2.6666667 */, 0x406B3334 /* 3.6750002 */},  // A C: 4.5, differ
      {2, 1, 0x3FAAAAAB /* 1.3333334 */, 0x40A64FC0 /* 5.1972351 */},  // A D: 7, differ
      {3, 4, 0x405B6DB7 /* 3.4285715 */, 0x404F6D4A /* 3.2410455 */},  // B C: 1.5, alike
      {3, 1, 0x3FC00000 /* 1.5 */,       0x409CCCCD /* 4.9 */},        // B D: 4, alike
      {4, 1, 0x3FCCCCCD /* 1.6 */,       0x4097D22A /* 4.7444048 */},  // C D: 2.5, alike
  };
  // clang-format on
  for (const Pair& p : pairs) {
    EXPECT_EQ(bits(harmonic_count(p.n_i, p.n_j)), p.h) << p.n_i << " and " << p.n_j;
    EXPECT_EQ(bits(pair_lsd(q, r.residual_deviation, p.n_i, p.n_j)), p.lsd)
        << p.n_i << " and " << p.n_j;
    EXPECT_EQ(bits(pair_lsd(q, r.residual_deviation, p.n_j, p.n_i)), p.lsd);
  }
  // The largest lsd is that of the two fewest specimens (1 and 2), the
  // smallest that of the two most (3 and 4).
  EXPECT_EQ(bits(r.smallest_lsd), 0x404F6D4Au);
  EXPECT_EQ(bits(r.largest_lsd), 0x40A64FC0u);
  EXPECT_EQ(r.pairs, 6);
  EXPECT_EQ(r.pairs_alike, 4.0f);
  EXPECT_EQ(r.numerator, 8.0f);
  EXPECT_EQ(r.denominator, 12.0f);
  EXPECT_EQ(bits(r.d), 0x3FD55555u);  // (1 - 8/12) x 5 = 1.6666666
}

TEST(UnequalCountsDegree, DegenerateDesignsGiveNaNNotAStop) {
  // One measurement a species: df 0, the mean square 0/0, nothing alike.
  Species single{{{1}, {2}, {3}}, {}, {}};
  UnequalCountsDegree r = single.run(4.0f);
  EXPECT_EQ(r.df.residual, 0);
  EXPECT_TRUE(std::isnan(r.residual_mean_square));
  EXPECT_TRUE(std::isnan(r.smallest_lsd) && std::isnan(r.largest_lsd));
  EXPECT_EQ(r.pairs_alike, 0.0f);
  EXPECT_EQ(r.d, 5.0f);

  // One species: no pairs, D = 0/0.
  Species alone{{{1, 2, 4}}, {}, {}};
  r = alone.run(4.0f);
  EXPECT_EQ(r.pairs, 0);
  // 21 - 16.333334 (49/3 in single precision) = 4.666666 (0x40955554).
  EXPECT_EQ(bits(r.residual_squares), 0x40955554u);
  EXPECT_TRUE(std::isnan(r.smallest_lsd));
  EXPECT_TRUE(std::isnan(r.d));
}

// Generated designs of equal counts: every quantity the two methods share
// has the same bits, the lsd of every pair is the method's lsd, and so are
// the pairs alike and D.
TEST(UnequalCountsDegree, EqualCountsGiveTheBitsOfTheMethodForEqualCounts) {
  test_support::SeededRandom random(57);
  for (int design = 0; design < 300; ++design) {
    const auto species = static_cast<std::int32_t>(1 + random.below(design % 10 == 0 ? 150 : 20));
    const auto specimens = static_cast<std::int32_t>(1 + random.below(8));
    const float scale = design % 3 == 0 ? 0.001f : 0.01f;
    const float base = static_cast<float>(random.below(4)) * 250.0f;
    std::vector<std::vector<float>> rows(static_cast<std::size_t>(species));
    for (auto& row : rows) {
      const auto centre = static_cast<float>(random.below(40));
      for (std::int32_t i = 0; i < specimens; ++i) {
        row.push_back(base + centre + static_cast<float>(random.below(500)) * scale);
      }
    }
    const float q = static_cast<float>(random.below(700)) / 100.0f;
    const std::vector<std::span<const float>> spans(rows.begin(), rows.end());
    std::vector<float> sums(rows.size()), means(rows.size());
    const ContinuousDegree e = continuous_degree({species, specimens, q, spans}, sums, means);
    Species same{rows, {}, {}};
    const UnequalCountsDegree u = same.run(q);
    const std::string what = "design " + std::to_string(design);
    EXPECT_EQ(same.sums, sums) << what;
    for (std::size_t j = 0; j < means.size(); ++j) {
      EXPECT_EQ(value_bits(same.means[j]), value_bits(means[j])) << what;
    }
    EXPECT_EQ(u.df.residual, e.df.residual) << what;
    EXPECT_EQ(value_bits(u.correction), value_bits(e.correction)) << what;
    EXPECT_EQ(value_bits(u.species_squares), value_bits(e.species_squares)) << what;
    EXPECT_EQ(value_bits(u.residual_mean_square), value_bits(e.residual_mean_square)) << what;
    EXPECT_EQ(value_bits(u.residual_deviation), value_bits(e.residual_deviation)) << what;
    if (species > 1) {
      EXPECT_EQ(value_bits(u.smallest_lsd), value_bits(e.lsd)) << what;
      EXPECT_EQ(value_bits(u.largest_lsd), value_bits(e.lsd)) << what;
    }
    EXPECT_EQ(u.pairs_alike, e.pairs_alike) << what;
    EXPECT_EQ(value_bits(u.d), value_bits(e.d)) << what;
  }
}

// An independent check: the analysis in double precision by two passes (the
// deviations from each species' mean) and the Tukey-Kramer lsd as the
// textbook writes it, q sqrt(MS / 2 (1/n_i + 1/n_j)). A pair's verdict may
// differ from the method's only where its difference lies within 0.1 % of
// its lsd (the margin of the data-file road's rounding-sensitive note).
// The method keeps its means and running sums in single precision: on these
// designs (means near 10 to 21, spread about 1, at most 600 measurements)
// its mean square lies within 0.04 % of the double one, its lsd within
// 0.02 %, and a mean moves by far less.
TEST(UnequalCountsDegree, AgreesWithADoublePrecisionTukeyKramerTest) {
  test_support::SeededRandom random(91);
  std::int64_t pairs = 0, differ = 0, band = 0, near = 0;
  for (int design = 0; design < 300; ++design) {
    const std::size_t species = 2 + random.below(30);
    std::vector<std::vector<float>> rows(species);
    for (auto& row : rows) {
      const float centre = 10.0f + static_cast<float>(random.below(80)) / 10.0f;
      const std::size_t n = 1 + random.below(design % 2 == 0 ? 4 : 20);
      for (std::size_t i = 0; i < n; ++i) {
        row.push_back(centre + static_cast<float>(random.below(300)) / 100.0f);
      }
    }
    const float q = 2.0f + static_cast<float>(random.below(400)) / 100.0f;
    Species s{rows, {}, {}};
    const UnequalCountsDegree r = s.run(q);
    if (r.df.residual == 0) continue;
    // Double precision, two passes.
    std::vector<double> mean(species);
    double squares = 0.0;
    for (std::size_t j = 0; j < species; ++j) {
      for (const float x : rows[j]) mean[j] += x;
      mean[j] /= static_cast<double>(rows[j].size());
      for (const float x : rows[j]) squares += (x - mean[j]) * (x - mean[j]);
    }
    const double ms = squares / r.df.residual;
    std::int64_t alike = 0;
    for (std::size_t i = 0; i < species; ++i) {
      for (std::size_t j = i + 1; j < species; ++j) {
        const double ni = static_cast<double>(rows[i].size());
        const double nj = static_cast<double>(rows[j].size());
        const double lsd = q * std::sqrt(ms / 2.0 * (1.0 / ni + 1.0 / nj));
        const double difference = std::fabs(mean[i] - mean[j]);
        const bool alike_double = difference <= lsd;
        const float method_lsd = pair_lsd(q, r.residual_deviation, static_cast<std::int32_t>(ni),
                                          static_cast<std::int32_t>(nj));
        const bool alike_method = means_alike(s.means[i], s.means[j], method_lsd);
        alike += alike_method ? 1 : 0;
        ++pairs;
        differ += alike_method ? 0 : 1;
        band += (difference > r.smallest_lsd && difference <= r.largest_lsd) ? 1 : 0;
        const bool within_rounding = std::fabs(difference - lsd) <= 0.001 * lsd;
        near += within_rounding ? 1 : 0;
        if (!within_rounding) {
          EXPECT_EQ(alike_method, alike_double)
              << "design " << design << ", species " << i << " and " << j << ": difference "
              << difference << ", lsd " << lsd;
        }
      }
    }
    EXPECT_EQ(r.pairs_alike, static_cast<float>(alike)) << "design " << design;
  }
  // The designs try both verdicts, and pairs whose lsd of its own decides.
  EXPECT_GT(differ, pairs / 10);
  EXPECT_LT(differ, pairs - pairs / 10);
  EXPECT_GT(band, pairs / 20);
  EXPECT_LT(near, pairs / 100);
}

}  // namespace
}  // namespace taxweight::methods
