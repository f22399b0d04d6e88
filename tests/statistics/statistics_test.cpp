// The statistics beside the weights: a design small enough to work by hand,
// and R's own figures (summary(aov), TukeyHSD, car::leveneTest with the
// median, per-group summaries) for two of its data sets, equal and unequal
// counts (tests/data/r_datasets/export_statistics.R).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "statistics/resampling.h"
#include "statistics/summaries.h"
#include "statistics/tukey_pairs.h"
#include "studentized/studentized_range.h"

namespace taxweight::statistics {
namespace {

// Two species of three specimens, 1 2 3 and 4 5 6: means 2 and 5, a
// within-species sum of squares of 2 + 2 on 4 degrees of freedom (mean
// square 1), a between-species one of 3 (1.5^2 + 1.5^2) = 13.5 on 1. With
// two means F = t^2 and Q = sqrt(2) |t|, so both p-values are the
// two-sided tail of Student's t on 4 degrees of freedom at sqrt(13.5),
// 1 - t (t^2 + 6) / (t^2 + 4)^(3/2).
TEST(Statistics, ATableWorkedByHand) {
  const std::vector<float> a = {1, 2, 3}, b = {4, 5, 6};
  const std::vector<std::span<const float>> species = {a, b};
  const double t = std::sqrt(13.5);
  const double p = 1.0 - t * (t * t + 6.0) / std::pow(t * t + 4.0, 1.5);

  const AnovaTable anova = one_way_anova(species);
  EXPECT_EQ(anova.df_between, 1);
  EXPECT_EQ(anova.df_within, 4);
  EXPECT_DOUBLE_EQ(anova.ss_between, 13.5);
  EXPECT_DOUBLE_EQ(anova.ss_within, 4.0);
  EXPECT_DOUBLE_EQ(anova.ms_within, 1.0);
  EXPECT_DOUBLE_EQ(anova.f, 13.5);
  EXPECT_NEAR(anova.p, p, 1e-12);

  // Deviations from the medians 2 and 5 are 1 0 1 in both: no difference.
  const AnovaTable equal = brown_forsythe(species);
  EXPECT_DOUBLE_EQ(equal.f, 0.0);
  EXPECT_DOUBLE_EQ(equal.p, 1.0);

  const SpeciesSummary s = summarize(a);
  EXPECT_EQ(s.n, 3);
  EXPECT_DOUBLE_EQ(s.mean, 2.0);
  EXPECT_DOUBLE_EQ(s.sd, 1.0);
  EXPECT_DOUBLE_EQ(s.se, 1.0 / std::sqrt(3.0));
  EXPECT_DOUBLE_EQ(s.min, 1.0);
  EXPECT_DOUBLE_EQ(s.max, 3.0);
  EXPECT_TRUE(std::isnan(summarize(std::vector<float>{7}).sd));  // one specimen: no spread

  // q 3.93 gives an lsd of 3.93 sqrt(1/3).
  const TukeyPair pair = tukey_pair(5.0, 3, 2.0, 3, 1.0, 3.93, 2, 4);
  EXPECT_DOUBLE_EQ(pair.difference, 3.0);
  EXPECT_DOUBLE_EQ(pair.lsd, 3.93 * std::sqrt(1.0 / 3.0));
  EXPECT_DOUBLE_EQ(pair.lwr, 3.0 - pair.lsd);
  EXPECT_DOUBLE_EQ(pair.upr, 3.0 + pair.lsd);
  EXPECT_NEAR(pair.p_adjusted, p, 1e-9);
}

// The pairs of a character of many species take their p adj from the table
// of the upper tail, those of few from the integral: the same intervals to
// the bit and the same p adj to the table's accuracy, for equal and unequal
// counts, near and far pairs, and a pair of equal means (p adj 1).
TEST(TukeyPairs, ManyPairsAgreeWithThePairByPairIntegral) {
  const std::int64_t species = 120;
  const std::int64_t df = 600;
  const double ms_within = 2.5;
  const double q = 5.2;
  const TukeyPairs tabled(ms_within, q, species, df, species * (species - 1) / 2);
  const TukeyPairs integrated(ms_within, q, species, df, TukeyPairs::kDirectPairs);
  struct Pair {
    double mean_a;
    std::int64_t n_a;
    double mean_b;
    std::int64_t n_b;
  };
  for (const Pair p : {Pair{10.0, 6, 10.0, 6}, Pair{10.5, 6, 10.0, 6}, Pair{12.0, 3, 10.0, 9},
                       Pair{14.0, 5, 10.0, 5}, Pair{25.0, 7, 10.0, 4}, Pair{60.0, 6, 10.0, 6}}) {
    const TukeyPair a = tabled(p.mean_a, p.n_a, p.mean_b, p.n_b);
    const TukeyPair b = integrated(p.mean_a, p.n_a, p.mean_b, p.n_b);
    const TukeyPair c = tukey_pair(p.mean_a, p.n_a, p.mean_b, p.n_b, ms_within, q, species, df);
    EXPECT_EQ(a.difference, c.difference);
    EXPECT_EQ(a.lsd, c.lsd);
    EXPECT_EQ(a.lwr, c.lwr);
    EXPECT_EQ(a.upr, c.upr);
    EXPECT_EQ(b.p_adjusted, c.p_adjusted);  // few pairs: the integral itself
    EXPECT_TRUE(c.p_adjusted == 0 || c.p_adjusted >= std::numeric_limits<double>::min());
    if (c.p_adjusted >= std::numeric_limits<double>::min()) {
      EXPECT_NEAR(a.p_adjusted / c.p_adjusted, 1.0, 2e-12) << p.mean_a << " " << p.mean_b;
    } else {
      EXPECT_EQ(a.p_adjusted, 0.0) << p.mean_a << " " << p.mean_b;
    }
  }
  EXPECT_EQ(tabled(10.0, 6, 10.0, 6).p_adjusted, 1.0);
}

// The reference figures: (data, what, a, b) -> value.
using Reference = std::map<std::vector<std::string>, double>;

Reference read_reference() {
  std::ifstream in(std::string(TAXWEIGHT_R_DATASETS) + "/statistics_reference.csv");
  Reference ref;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    ref[{fields[0], fields[1], fields[2], fields[3]}] = std::strtod(fields[4].c_str(), nullptr);
  }
  return ref;
}

// A data set of R's: its groups in order of first appearance.
struct Groups {
  std::vector<std::string> names;
  std::vector<std::vector<float>> values;
};

Groups read_groups(const std::string& file) {
  std::ifstream in(std::string(TAXWEIGHT_R_DATASETS) + "/" + file);
  Groups g;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::size_t comma = line.find(',');
    const std::string name = line.substr(1, comma - 2);  // quoted
    const float value = std::strtof(line.c_str() + comma + 1, nullptr);
    std::size_t i = 0;
    while (i < g.names.size() && g.names[i] != name) ++i;
    if (i == g.names.size()) {
      g.names.push_back(name);
      g.values.emplace_back();
    }
    g.values[i].push_back(value);
  }
  return g;
}

// The measurements are single-precision values of R's decimals, a relative
// 6e-8 from them: the figures agree to a relative 1e-6, the p-values to an
// absolute 1e-6.
void expect_close(double ours, double r, const std::string& what) {
  EXPECT_NEAR(ours, r, 1e-6 * std::max(1.0, std::fabs(r))) << what;
}

TEST(Statistics, AsRComputesThemForItsDataSets) {
  const Reference ref = read_reference();
  for (const auto& [data, file] :
       {std::pair<std::string, std::string>{"PlantGrowth", "PlantGrowth.csv"},
        {"chickwts", "chickwts.csv"}}) {
    SCOPED_TRACE(data);
    const Groups g = read_groups(file);
    std::vector<std::span<const float>> species(g.values.begin(), g.values.end());
    const AnovaTable anova = one_way_anova(species);
    EXPECT_EQ(anova.df_between, ref.at({data, "df_between", "", ""}));
    EXPECT_EQ(anova.df_within, ref.at({data, "df_within", "", ""}));
    expect_close(anova.ss_between, ref.at({data, "ss_between", "", ""}), "ss_between");
    expect_close(anova.ss_within, ref.at({data, "ss_within", "", ""}), "ss_within");
    expect_close(anova.f, ref.at({data, "f", "", ""}), "F");
    expect_close(anova.p, ref.at({data, "p", "", ""}), "p");
    const AnovaTable bf = brown_forsythe(species);
    expect_close(bf.f, ref.at({data, "bf_f", "", ""}), "Brown-Forsythe F");
    expect_close(bf.p, ref.at({data, "bf_p", "", ""}), "Brown-Forsythe p");

    const auto k = static_cast<int>(g.names.size());
    const double q =
        studentized::studentized_range_quantile(0.05, k, static_cast<double>(anova.df_within));
    std::vector<SpeciesSummary> summaries;
    for (std::size_t i = 0; i < g.names.size(); ++i) {
      const SpeciesSummary s = summarize(g.values[i]);
      const std::string& name = g.names[i];
      EXPECT_EQ(s.n, ref.at({data, "n", name, ""})) << name;
      for (const auto& [what, ours] : {std::pair<std::string, double>{"mean", s.mean},
                                       {"sd", s.sd},
                                       {"se", s.se},
                                       {"min", s.min},
                                       {"max", s.max}}) {
        expect_close(ours, ref.at({data, what, name, ""}), name + " " + what);
      }
      summaries.push_back(s);
    }
    // TukeyHSD names each pair later-first ("trt1-ctrl": mean of trt1 less
    // that of ctrl); a record names the higher mean first.
    for (std::size_t i = 0; i < g.names.size(); ++i) {
      for (std::size_t j = i + 1; j < g.names.size(); ++j) {
        const std::vector<std::string> key = {data, "diff", g.names[j], g.names[i]};
        const double diff = ref.at(key);
        const bool later_higher = diff >= 0;
        const SpeciesSummary& hi = later_higher ? summaries[j] : summaries[i];
        const SpeciesSummary& lo = later_higher ? summaries[i] : summaries[j];
        const TukeyPair pair =
            tukey_pair(hi.mean, hi.n, lo.mean, lo.n, anova.ms_within, q, k, anova.df_within);
        const double lwr = ref.at({data, "lwr", g.names[j], g.names[i]});
        const double upr = ref.at({data, "upr", g.names[j], g.names[i]});
        const std::string what = g.names[j] + "-" + g.names[i];
        expect_close(pair.difference, std::fabs(diff), what + " difference");
        expect_close(pair.lwr, later_higher ? lwr : -upr, what + " lwr");
        expect_close(pair.upr, later_higher ? upr : -lwr, what + " upr");
        expect_close(pair.p_adjusted, ref.at({data, "p_adj", g.names[j], g.names[i]}),
                     what + " p adj");
      }
    }
  }
}

// The statistics as they were first written, every species' measurements
// copied to doubles, then the two passes of the textbook over all of them:
// the streaming sums must give the same bits.
AnovaTable textbook_anova(const std::vector<std::vector<double>>& groups) {
  AnovaTable t;
  std::int64_t n = 0;
  double grand = 0.0;
  std::vector<double> means;
  for (const auto& g : groups) {
    double sum = 0.0;
    for (const double v : g) sum += v;
    means.push_back(sum / static_cast<double>(g.size()));
    for (const double v : g) grand += v;
    n += static_cast<std::int64_t>(g.size());
  }
  grand /= static_cast<double>(n);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const double d = means[i] - grand;
    t.ss_between += static_cast<double>(groups[i].size()) * d * d;
    for (const double v : groups[i]) t.ss_within += (v - means[i]) * (v - means[i]);
  }
  t.df_between = static_cast<std::int64_t>(groups.size()) - 1;
  t.df_within = n - static_cast<std::int64_t>(groups.size());
  t.ms_between = t.ss_between / static_cast<double>(t.df_between);
  t.ms_within = t.ss_within / static_cast<double>(t.df_within);
  t.f = t.ms_between / t.ms_within;
  return t;
}

void expect_same_bits(const AnovaTable& ours, const AnovaTable& textbook) {
  EXPECT_EQ(ours.df_between, textbook.df_between);
  EXPECT_EQ(ours.df_within, textbook.df_within);
  for (const auto& [a, b] : {std::pair{ours.ss_between, textbook.ss_between},
                             {ours.ss_within, textbook.ss_within},
                             {ours.ms_between, textbook.ms_between},
                             {ours.ms_within, textbook.ms_within},
                             {ours.f, textbook.f}}) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)) << a << " " << b;
  }
}

TEST(Statistics, StreamingSumsAreTheTextbooksToTheBit) {
  std::mt19937 random(2026);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t species = 2 + random() % 12;
    std::vector<std::vector<float>> values(species);
    for (auto& v : values) {
      const std::size_t n = 1 + random() % (trial % 4 == 0 ? 3 : 40);  // odd and even, 1 too
      for (std::size_t k = 0; k < n; ++k) {
        const auto hundredths = static_cast<float>(random() % 100000);
        // Now and then values of every size, whose sums round in double
        // precision, so that a sum taken in another order shows.
        const int exponent = static_cast<int>(random() % 100) - 50;
        v.push_back(trial % 2 == 0 ? std::ldexp(hundredths, exponent) : hundredths / 100.0f);
      }
    }
    const std::vector<std::span<const float>> spans(values.begin(), values.end());
    std::vector<std::vector<double>> doubles, deviations;
    for (const auto& v : values) {
      doubles.emplace_back(v.begin(), v.end());
      std::vector<double> sorted = doubles.back();
      std::sort(sorted.begin(), sorted.end());
      const std::size_t h = sorted.size() / 2;
      const double median = sorted.size() % 2 == 1 ? sorted[h] : (sorted[h - 1] + sorted[h]) / 2.0;
      deviations.emplace_back();
      for (const double x : doubles.back()) deviations.back().push_back(std::fabs(x - median));
    }
    SCOPED_TRACE(trial);
    expect_same_bits(one_way_anova(spans), textbook_anova(doubles));
    expect_same_bits(brown_forsythe(spans), textbook_anova(deviations));
    for (std::size_t i = 0; i < species; ++i) {
      const std::vector<double>& x = doubles[i];
      double sum = 0.0;
      for (const double v : x) sum += v;
      const double mean = sum / static_cast<double>(x.size());
      double squares = 0.0;
      for (const double v : x) squares += (v - mean) * (v - mean);
      const SpeciesSummary s = summarize(values[i]);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(s.mean), std::bit_cast<std::uint64_t>(mean));
      if (x.size() > 1) {
        EXPECT_EQ(
            std::bit_cast<std::uint64_t>(s.sd),
            std::bit_cast<std::uint64_t>(std::sqrt(squares / static_cast<double>(x.size() - 1))));
      }
      EXPECT_EQ(s.min, *std::min_element(x.begin(), x.end()));
      EXPECT_EQ(s.max, *std::max_element(x.begin(), x.end()));
    }
  }
}

TEST(RandomStream, BelowABoundByItsDefinition) {
  // The engine's own sequence is the standard's: its 10000th output from the
  // default seed is 9981545732273789042 ([rand.predef]).
  std::mt19937_64 engine;
  engine.discard(9999);
  EXPECT_EQ(engine(), 9981545732273789042ULL);

  // Its own engine is that sequence, from the seeds of streams and the ends
  // of the range, over several refills of its state.
  for (const std::uint64_t seed :
       std::initializer_list<std::uint64_t>{0, 1, 5489, stream_seed(42, 7), ~0ULL}) {
    std::mt19937_64 standard(seed);
    MersenneTwister64 own(seed);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(own(), standard()) << seed << " " << i;
  }

  // A draw below a bound takes the engine's next output x and keeps x mod
  // bound unless x < 2^64 mod bound; replayed on an engine of the same seed.
  for (const std::uint64_t bound : {1ULL, 2ULL, 3ULL, 10ULL, 1000003ULL, (1ULL << 63) + 1}) {
    RandomStream stream(42, 7);
    std::mt19937_64 replay(stream_seed(42, 7));
    const std::uint64_t threshold = (0 - bound) % bound;
    for (int i = 0; i < 1000; ++i) {
      std::uint64_t x = replay();
      while (x < threshold) x = replay();
      ASSERT_EQ(stream.below(bound), x % bound) << bound;
    }
  }
  // A bound prepared once draws the same: its remainder by multiplication
  // is x mod bound for the draws at the ends and between, where the
  // estimated quotient is one short and where it is exact, for powers of two
  // and bounds of every size.
  for (const std::uint64_t bound :
       {1ULL, 2ULL, 3ULL, 7ULL, 20ULL, 1000003ULL, (1ULL << 31) + 11, (1ULL << 32) - 1, 1ULL << 32,
        (1ULL << 32) + 1, 0x9E3779B97F4A7C15ULL, (1ULL << 63) + 1, ~0ULL - 1, ~0ULL}) {
    const DrawBound prepared(bound);
    for (const std::uint64_t x : std::initializer_list<std::uint64_t>{
             0ULL, 1ULL, bound - 1, bound, bound * 3 + 1, ~0ULL, ~0ULL - 1, 0x8000000000000000ULL,
             0x123456789ABCDEF0ULL}) {
      ASSERT_EQ(prepared.remainder(x), x % bound) << bound << " " << x;
    }
    RandomStream one(9, 3), other(9, 3);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(one.below(prepared), other.below(bound)) << bound;
  }
  // A bound just above 2^63 rejects nearly half of the draws; what is kept
  // is below the bound.
  RandomStream wide(1, 0);
  for (int i = 0; i < 100; ++i) EXPECT_LT(wide.below((1ULL << 63) + 1), (1ULL << 63) + 1);
  // Streams of one seed differ.
  EXPECT_NE(stream_seed(42, 0), stream_seed(42, 1));
}

#ifdef __SIZEOF_INT128__
// The high half of a product by 32-bit halves, for the processors without
// 128-bit integers, against the 128-bit product itself.
TEST(RandomStream, HighProductByHalvesIsTheWideProducts) {
  __extension__ using Wide = unsigned __int128;
  const std::uint64_t edges[] = {0,
                                 1,
                                 0xFFFFFFFFu,
                                 0x100000000u,
                                 ~std::uint64_t{0},
                                 ~std::uint64_t{0} - 1,
                                 std::uint64_t{1} << 63};
  const auto wide = [](std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint64_t>((static_cast<Wide>(a) * b) >> 64);
  };
  for (const std::uint64_t a : edges) {
    for (const std::uint64_t b : edges) EXPECT_EQ(high_product_by_halves(a, b), wide(a, b));
  }
  std::mt19937_64 engine(7);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t a = engine(), b = engine();
    ASSERT_EQ(high_product_by_halves(a, b), wide(a, b)) << a << " " << b;
  }
}
#endif

TEST(Quantile, InterpolatesBetweenOrderStatisticsAsRsType7) {
  const std::vector<double> x = {1, 2, 4, 8};
  EXPECT_DOUBLE_EQ(quantile(x, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(quantile(x, 1.0), 8.0);
  EXPECT_DOUBLE_EQ(quantile(x, 0.5), 3.0);      // h = 1.5: 2 + 0.5 (4 - 2)
  EXPECT_DOUBLE_EQ(quantile(x, 0.025), 1.075);  // h = 0.075
  EXPECT_DOUBLE_EQ(quantile(x, 0.975), 7.7);    // h = 2.925: 4 + 0.925 (8 - 4)
  EXPECT_DOUBLE_EQ(quantile(std::vector<double>{5}, 0.975), 5.0);
}

}  // namespace
}  // namespace taxweight::statistics
