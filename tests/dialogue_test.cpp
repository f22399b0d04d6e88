// The analyses, the report's weights and grades, and whole dialogues run in
// memory: the arithmetic to the last bit and the ends of a run.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "console/byte_stream.h"
#include "weighting/continuous_analysis.h"
#include "weighting/dialogue_driver.h"
#include "weighting/discrete_analysis.h"
#include "weighting/grade_report.h"

namespace taxweight::weighting {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr float kInf = std::numeric_limits<float>::infinity();

// The code matrix of `n` species given the counts of the states in code
// order: the first counts[0] species get code 1, and so on.
float degree_of_counts(const std::vector<std::int32_t>& counts, DiscreteTables& t) {
  for (auto& row : t.mat) row.fill(0.0f);
  std::int32_t species = 0;
  for (std::size_t state = 0; state < counts.size(); ++state) {
    for (std::int32_t c = 0; c < counts[state]; ++c) t.mat[state][species++] = 1.0f;
  }
  return discrete_degree(t, static_cast<std::int32_t>(counts.size()), species);
}

TEST(DiscreteDegree, TellingCasesToTheLastBit) {
  struct Case {
    std::vector<std::int32_t> counts;
    std::int64_t prod;
    std::uint32_t g;
    float d;  // NaN for 0/0
  } cases[] = {
      {{3, 2, 1}, 6, 0x3FE89769 /* 1.8171207 */, 2.9571984f},
      {{2, 2}, 4, 0x40000000, 0.0f},
      {{2, 2, 2}, 8, 0x40000000, 2.5f},
      {{1, 1, 1, 1, 1}, 1, 0x3F800000, 5.0f},
      {{1, 1, 1, 3}, 3, 0x3FA8751D /* 1.316074 */, 4.209815f},
      // The exponent 1/3 rounded to 0.33333334 makes g = 10.000001, not 10.
      {{10, 10, 10}, 1000, 0x41200001, 1.7857139f},
      {{1}, 1, 0x3F800000, 5.0f},
      {{1, 1}, 1, 0x3F800000, std::numeric_limits<float>::quiet_NaN()},
      {{5}, 5, 0x40A00000, -8.333333f},
      {{2}, 2, 0x40000000, -kInf},
      {{4, 0}, 0, 0x00000000, 10.0f},
      {{2, 0}, 0, 0x00000000, kInf},
  };
  DiscreteTables t;
  for (const auto& c : cases) {
    const float d = degree_of_counts(c.counts, t);
    const std::string what = testing::PrintToString(c.counts);
    EXPECT_EQ(t.prod, c.prod) << what;
    EXPECT_EQ(bits(t.g), c.g) << what;
    if (std::isnan(c.d)) {
      EXPECT_TRUE(std::isnan(d)) << what;
    } else {
      EXPECT_EQ(bits(d), bits(c.d)) << what << ": " << d;
    }
  }
}

TEST(DiscreteDegree, ProductsBeyondThe32BitRangeStaySound) {
  // Worked by hand in exact arithmetic: the product converted to single
  // precision, raised to the single-precision 1/nusta in double precision.
  std::vector<std::int32_t> nineteen_threes_and_a_two(19, 3);
  nineteen_threes_and_a_two.push_back(2);  // 59 species, product 2,324,522,934
  std::vector<std::int32_t> hundred(32, 3);
  hundred.push_back(2);
  hundred.push_back(2);  // 100 species, product 3^32 * 4

  DiscreteTables t;
  float d = degree_of_counts(nineteen_threes_and_a_two, t);
  EXPECT_EQ(t.prod, 2324522934);
  EXPECT_EQ(bits(t.g), 0x403C2590u);  // 2.9397926
  EXPECT_EQ(bits(d), 0x40951C25u);    // 4.6596856

  d = degree_of_counts(hundred, t);
  EXPECT_EQ(t.prod, 7412080755407364);
  EXPECT_EQ(bits(t.g), 0x403B798Du);  // 2.9292939
  EXPECT_EQ(bits(d), 0x4099B345u);    // 4.8031335
}

TEST(DiscreteDegree, AGroupWithoutSpeciesHasNoDegree) {
  DiscreteTables t;
  EXPECT_TRUE(std::isnan(discrete_degree(t, 0, 0)));
  EXPECT_TRUE(std::isnan(discrete_degree(t, -2, -5)));
}

// The three-species worked example: 1 and 2, 3 and 4, 10 and 11.
float three_species(ContinuousTables& t, float q) {
  begin_measurements(t, 3, 2);
  t.qtukey = q;
  const float data[3][2] = {{1, 2}, {3, 4}, {10, 11}};
  for (std::int32_t j = 1; j <= 3; ++j) {
    for (float x : data[j - 1]) add_measurement(t, j, x);
  }
  return continuous_degree(t, 3);
}

TEST(ContinuousDegree, AnalysisOfVarianceOfTheWorkedExampleToTheLastBit) {
  ContinuousTables t;
  const float d = three_species(t, 5.91f);
  EXPECT_EQ(t.glres, 3);
  EXPECT_EQ(t.somat, 31.0f);
  EXPECT_EQ(t.soma2t, 251.0f);
  EXPECT_EQ(t.mediacol[0], 1.5f);
  EXPECT_EQ(t.mediacol[1], 3.5f);
  EXPECT_EQ(t.mediacol[2], 10.5f);
  EXPECT_EQ(bits(t.fc), 0x43202AABu);      // 160.16667
  EXPECT_EQ(bits(t.sqdtot), 0x42B5AAAAu);  // 90.83333
  EXPECT_EQ(t.soma2c, 249.5f);
  EXPECT_EQ(bits(t.sqdcol), 0x42B2AAAAu);  // 89.33333
  EXPECT_EQ(t.sqdres, 1.5f);
  EXPECT_EQ(t.varres, 0.5f);
  EXPECT_EQ(bits(t.dpres), 0x3F3504F3u);   // 0.7071068
  EXPECT_EQ(bits(t.dms), 0x403D1EB8u);     // 2.9549999
  EXPECT_EQ(t.cont, 3);
  EXPECT_EQ(t.difmed[0], 2.0f);
  EXPECT_EQ(t.difmed[1], 9.0f);
  EXPECT_EQ(t.difmed[2], 7.0f);
  EXPECT_EQ(t.zsoma, 1.0f);
  EXPECT_EQ(t.num, 2.0f);
  EXPECT_EQ(t.den, 6.0f);
  EXPECT_EQ(bits(d), 0x40555555u);  // 3.3333333
}

TEST(ContinuousDegree, PairsWithinTheLeastSignificantDifferenceAreAlike) {
  struct Case {
    float q;
    float dms;
    float zsoma;
    float d;
  } cases[] = {
      {4.0f, 2.0f, 1.0f, 3.3333333f},  // a difference equal to dms counts as alike
      {3.9f, 1.95f, 0.0f, 5.0f},
      {20.0f, 10.0f, 3.0f, 0.0f},
      {0.0f, 0.0f, 0.0f, 5.0f},
      {-1.0f, -0.5f, 0.0f, 5.0f},
  };
  for (const auto& c : cases) {
    ContinuousTables t;
    const float d = three_species(t, c.q);
    EXPECT_EQ(t.dms, c.dms) << "q = " << c.q;
    EXPECT_EQ(t.zsoma, c.zsoma) << "q = " << c.q;
    EXPECT_EQ(d, c.d) << "q = " << c.q;
  }
}

TEST(ContinuousDegree, DegenerateDesignsGiveNaNNotAStop) {
  ContinuousTables t;
  // One specimen per species: 0/0 residual mean square, no pair counts, D = 5.
  begin_measurements(t, 3, 1);
  t.qtukey = 4.0f;
  for (std::int32_t j = 1; j <= 3; ++j) add_measurement(t, j, static_cast<float>(j));
  EXPECT_EQ(t.glres, 0);
  EXPECT_EQ(continuous_degree(t, 3), 5.0f);
  EXPECT_TRUE(std::isnan(t.dms));

  // One species: no pairs and D = 0/0.
  begin_measurements(t, 1, 2);
  add_measurement(t, 1, 1.0f);
  add_measurement(t, 1, 2.0f);
  EXPECT_TRUE(std::isnan(continuous_degree(t, 1)));

  // No specimens: nothing to compare, D = 5.
  begin_measurements(t, 4, 0);
  EXPECT_EQ(continuous_degree(t, 4), 5.0f);
}

TEST(ContinuousDegree, ALargeGroupComparesAllItsPairs) {
  ContinuousTables t;
  begin_measurements(t, 100, 1);
  t.qtukey = 1.0f;
  for (std::int32_t j = 1; j <= 100; ++j) add_measurement(t, j, 1.0f);
  // One specimen each: dms is NaN, none of the 4950 pairs counts.
  EXPECT_EQ(continuous_degree(t, 100), 5.0f);
  EXPECT_EQ(t.cont, 4950);
}

TEST(Report, WeightsAndGradeFromTheStoredWD) {
  struct Case {
    float d;
    float wd, wa;
    int grade;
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
  for (const auto& c : cases) {
    Report r;
    r.d = c.d;
    compute_weights(r);
    EXPECT_EQ(r.wd, c.wd) << "D = " << c.d;
    EXPECT_EQ(r.wa, c.wa) << "D = " << c.d;
    EXPECT_EQ(grade_index(r.wd), c.grade) << "D = " << c.d;
  }
  Report nan;
  nan.d = std::numeric_limits<float>::quiet_NaN();
  compute_weights(nan);
  EXPECT_TRUE(std::isnan(nan.wd) && std::isnan(nan.wa));
  EXPECT_EQ(grade_index(nan.wd), -1);
}

// ---- Whole dialogues in memory -------------------------------------------

struct DialogueRun {
  int status;
  std::string out, err;
};

DialogueRun run(const std::string& answers, bool terminal = false) {
  console::StringSource in(answers);
  console::StringSink out, err;
  const int status = run_dialogue(in, out, err, terminal);
  return {status, out.bytes, err.bytes};
}

constexpr const char* kOverview = "1\n4\nA\nB\nC\nD\ncolour\n2\nred\nblue\n1\n1\n1\n1\n2\n1\n2\n1\n0\n0\n";

TEST(Dialogue, EndsWithEndOfProgramAndStatus0) {
  const DialogueRun r = run(kOverview);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string tail = "\r\n\r\n\r\n End of Program\r\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_NE(r.out.find(" ********************  D = 0.0000  ********************\r\n"),
            std::string::npos);
}

TEST(Dialogue, TerminalAndFileGetTheSameBytes) {
  EXPECT_EQ(run(kOverview, true).out, run(kOverview, false).out);
}

TEST(Dialogue, AnUnreadableAnswerEndsTheRunWithStatus2) {
  const DialogueRun r = run("1\nfour\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "taxweight: while reading the number of species from standard input\n"
            "Run-time error: Bad integer for item 1 in list input\n");
  // What was written before the failure still reaches standard output.
  const std::string count_box =
      " ******************************************************\r\n"
      " *            Enter the number of species             *\r\n"
      " ******************************************************\r\n";
  ASSERT_GE(r.out.size(), count_box.size());
  EXPECT_EQ(r.out.substr(r.out.size() - count_box.size()), count_box);
}

TEST(Dialogue, TheEndOfInputEndsTheRunWithStatus2) {
  for (const char* answers : {"", "3\n", "2\n2\nx\ny\nz\n2\n1\n1\n"}) {
    const DialogueRun r = run(answers);
    EXPECT_EQ(r.status, 2) << answers;
    EXPECT_NE(r.err.find("\nRun-time error: End of file\n"), std::string::npos) << answers;
  }
}

// Runs the overview's dialogue from a pipe with standard output on `fd`.
int run_to_descriptor(int fd) {
  console::StringSource in(kOverview);
  console::FdSink out(fd);
  console::StringSink err;
  return run_dialogue(in, out, err, false);
}

TEST(Dialogue, FailedWritesDoNotStopTheRun) {
  std::signal(SIGPIPE, SIG_IGN);
  // A device that is always full.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(run_to_descriptor(full), 0);
  ::close(full);
  // A reader that went away.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  EXPECT_EQ(run_to_descriptor(pipe_ends[1]), 0);
  ::close(pipe_ends[1]);
  // A closed descriptor.
  EXPECT_EQ(run_to_descriptor(pipe_ends[1]), 0);
}

}  // namespace
}  // namespace taxweight::weighting
