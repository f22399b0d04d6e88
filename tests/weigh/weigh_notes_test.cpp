// The weighing's own remarks: why species are left out, where single
// precision decides, and that the threads change nothing.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "methods/letter_groups.h"
#include "tests/support/seeded_random.h"
#include "tests/support/study_builders.h"
#include "weigh/weigh.h"

namespace taxweight::datafile {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

Character discrete(std::vector<std::int32_t> state_of) {
  return test_support::discrete("colour", {"red", "blue"}, std::move(state_of));
}

Character continuous(const std::vector<std::vector<float>>& species) {
  return test_support::continuous("wing", species);
}

CharacterWeight weigh_one(std::vector<std::string> species, Character c, float q = 5.91f) {
  Study study;
  study.species = std::move(species);
  study.characters.push_back(std::move(c));
  WeighOptions options;
  options.fixed_q = q;
  return weigh_study(study, options).characters[0];
}

constexpr std::int32_t kPoly = DiscreteData::kPolymorphic;
constexpr std::int32_t kUnsure = DiscreteData::kUncertain;
constexpr std::int32_t kMiss = DiscreteData::kMissing;
constexpr std::int32_t kGap = DiscreteData::kGap;
constexpr std::int32_t kDisagree = DiscreteData::kDisagree;

TEST(WeighNotes, EachReasonASpeciesIsLeftOutWithItsCountAndFirstSpecies) {
  struct Case {
    std::vector<std::int32_t> state_of;
    bool weighed;
    std::string notes;
  } cases[] = {
      {{0, 1, 1, kPoly, kUnsure, kMiss, kGap, kPoly},
       true,
       "left out: 2 polymorphic cells (D, H), 1 uncertain cell (E), 1 missing (F), 1 gap (G)"},
      {{0, 1, 1, kDisagree, kDisagree, kMiss, kMiss, 0},
       true,
       "left out: 2 species with rows that disagree (D, E), 2 missing (F, G)"},
      // Every cell coded, none with one state: not "no species coded".
      {{kPoly, kPoly, kUnsure, kPoly, kPoly, kPoly, kPoly, kPoly},
       false,
       "no species with a single state; left out: 7 polymorphic cells (A, B, D, E, F and 2 "
       "more), 1 uncertain cell (C)"},
      {{kMiss, kMiss, kMiss, kMiss, kMiss, kMiss, kMiss, kMiss},
       false,
       "no species coded; left out: 8 missing (A, B, C, D, E and 3 more)"},
  };
  for (const Case& c : cases) {
    const CharacterWeight w =
        weigh_one({"A", "B", "C", "D", "E", "F", "G", "H"}, discrete(c.state_of));
    EXPECT_EQ(w.weighed, c.weighed) << c.notes;
    EXPECT_EQ(joined_notes(w), c.notes);
  }
}

TEST(WeighNotes, AnEliminatedCharacterIsNotWeighed) {
  Character c = discrete({0, 1, 1});
  c.eliminated = true;
  const CharacterWeight w = weigh_one({"A", "B", "C"}, c);
  EXPECT_FALSE(w.weighed);
  EXPECT_EQ(joined_notes(w), "eliminated");
}

TEST(WeighNotes, ASpeciesWithoutMeasurementsIsLeftOutOfTheMethod) {
  // The worked example (1 and 2, 3 and 4, 10 and 11; q = 5.91: D = 10/3)
  // with a fourth species never measured.
  const CharacterWeight w =
      weigh_one({"A", "B", "C", "D"}, continuous({{1, 2}, {3, 4}, {10, 11}, {}}));
  ASSERT_TRUE(w.weighed);
  EXPECT_EQ(bits(w.d), 0x40555555u);
  EXPECT_EQ(w.species, 3);
  EXPECT_EQ(w.specimens, 2);
  EXPECT_EQ(w.left_out, 1);
  EXPECT_EQ(w.counts, (std::vector<std::int32_t>{2, 2, 2, 0}));
  ASSERT_EQ(w.means.size(), 4u);
  EXPECT_EQ(w.means[2], 10.5f);
  EXPECT_TRUE(std::isnan(w.means[3]));
  EXPECT_EQ(joined_notes(w), "left out: 1 species without a measurement (D)");
}

TEST(WeighNotes, WhatTheDesignCannotWeigh) {
  struct Case {
    std::vector<std::vector<float>> species;
    std::string note;
  } cases[] = {
      {{{1, 2}, {}, {}}, "fewer than 2 species measured"},
      {{{1}, {2}, {3}}, "no residual degree of freedom: every species measured once"},
  };
  for (const Case& c : cases) {
    const CharacterWeight w = weigh_one({"A", "B", "C"}, continuous(c.species));
    EXPECT_FALSE(w.weighed) << c.note;
    EXPECT_EQ(w.notes.at(0), c.note);
  }
}

TEST(WeighNotes, WhereSinglePrecisionDecidesTheDegree) {
  // Species 1 apart, each measured x and x + 0.01 near 20000, where floats
  // are 0.002 apart. In single precision the running sums of squares, near
  // 2.4e9, keep multiples of 256: the residual sum of squares comes out 512
  // (worked step by step in binary32), mean square 170.67, lsd 54.594, and
  // all three pairs are alike: D = 0. In double precision the mean square is
  // 4.768e-05 (the floats' 0.0097656 apart within each species), the lsd
  // 0.058, and no pair is alike: D = 5.
  const CharacterWeight w =
      weigh_one({"A", "B", "C"},
                continuous({{20000.0f, 20000.01f}, {20001.0f, 20001.01f}, {20002.0f, 20002.01f}}));
  ASSERT_TRUE(w.weighed);
  EXPECT_EQ(w.d, 0.0f);
  EXPECT_EQ(w.d_in_double, 5.0f);
  EXPECT_EQ(joined_notes(w),
            "rounding-sensitive: residual mean square 170.7 in single precision, 4.768e-05 in "
            "double; rounding-sensitive: in double precision D = 5.0000");
}

TEST(WeighNotes, AnAnalysisThatOverflowsSinglePrecisionIsNotWeighed) {
  // Squares beyond 3.4e38 are infinite in single precision. Near 1e20 the
  // grand sum of squares and the correction (grand sum squared over N) are
  // both infinite and the total sum of squares inf - inf = NaN: the residual
  // mean square and the lsd are NaN, no pair would be alike, D 5. At +-1e20
  // the sums cancel: a correction of 0, an infinite residual sum of squares
  // and mean square, an infinite lsd, every pair alike, D 0. Neither D says
  // anything of the species.
  const std::string overflow =
      "the analysis of variance overflows single precision: the residual mean square is ";
  struct Case {
    std::vector<std::vector<float>> species;
    std::vector<std::string> notes;
  } cases[] = {
      {{{1e20f, 2e20f}, {3e20f, 4e20f}}, {overflow + "not a number"}},
      {{{1e20f, -1e20f}, {2e20f, -2e20f}}, {overflow + "infinite"}},
      // Unequal counts, by the Tukey-Kramer form: the same NaN.
      {{{1e20f, 2e20f, 3e20f}, {4e20f, 5e20f}},
       {overflow + "not a number",
        "specimens per species 2\xE2\x80\x93"
        "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes.front());
    Study study;
    study.species = {"A", "B"};
    study.characters.push_back(continuous(c.species));
    WeighOptions options;
    options.fixed_q = 5.91f;
    const WeighedStudy weighed = weigh_study(study, options);
    EXPECT_FALSE(weighed.all_weighed());  // so --strict fails
    const CharacterWeight& w = weighed.characters[0];
    EXPECT_FALSE(w.weighed);
    EXPECT_TRUE(std::isnan(w.d));
    EXPECT_TRUE(std::isnan(w.weights.wd));
    EXPECT_EQ(w.grade, -1);
    EXPECT_TRUE(std::isnan(w.d_in_double));
    EXPECT_EQ(w.notes, c.notes);
  }
}

TEST(WeighNotes, TheSameWeightsOnAnyNumberOfThreads) {
  test_support::SeededRandom random(20261221);
  Study study;
  for (int j = 0; j < 12; ++j) study.species.push_back("species " + std::to_string(j));
  for (int c = 0; c < 60; ++c) {
    if (c % 3 == 0) {
      std::vector<std::int32_t> states;
      for (int j = 0; j < 12; ++j) states.push_back(static_cast<std::int32_t>(random.below(2)));
      study.characters.push_back(discrete(states));
      continue;
    }
    std::vector<std::vector<float>> values(12);
    for (auto& v : values) {
      for (int i = 0; i < 3 + c % 4; ++i)
        v.push_back(static_cast<float>(random.below(1000)) / 100.0f);
    }
    study.characters.push_back(continuous(values));
  }
  WeighOptions one;
  one.comparisons = true;
  WeighOptions eight = one;
  eight.jobs = 8;
  std::size_t told = 0;
  std::mutex mutex;
  eight.progress = [&](std::size_t done, std::size_t total) {
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(total, 60u);
    EXPECT_LE(done, total);
    ++told;
  };
  const WeighedStudy a = weigh_study(study, one);
  const WeighedStudy b = weigh_study(study, eight);
  EXPECT_EQ(told, 60u);
  for (std::size_t i = 0; i < a.characters.size(); ++i) {
    const CharacterWeight& x = a.characters[i];
    const CharacterWeight& y = b.characters[i];
    EXPECT_EQ(bits(x.d), bits(y.d)) << i;
    EXPECT_EQ(bits(x.q), bits(y.q)) << i;
    EXPECT_EQ(x.notes, y.notes) << i;
    EXPECT_EQ(x.comparisons.has_value(), y.comparisons.has_value()) << i;
    if (x.comparisons && y.comparisons) {
      EXPECT_EQ(x.comparisons->letters, y.comparisons->letters) << i;
      EXPECT_EQ(x.comparisons->differing.list(), y.comparisons->differing.list()) << i;
    }
  }
}

}  // namespace
}  // namespace taxweight::datafile

namespace taxweight::datafile {
namespace {

// The letters as the weighed study holds them are the names of
// methods::letter_groups, species by species, also once spread over a
// study whose every other species has no measurement (and no letter).
TEST(SpeciesLetters, EachSpeciesHoldsTheLettersOfTheLetterGroups) {
  test_support::SeededRandom random(11);
  for (int design = 0; design < 300; ++design) {
    const std::size_t n = 1 + random.below(design % 30 == 0 ? 400 : 40);
    std::vector<float> means;
    for (std::size_t j = 0; j < n; ++j)
      means.push_back(static_cast<float>(random.below(40)) / 4.0f);
    const float lsd = 1.0f + static_cast<float>(random.below(8)) / 4.0f;
    const auto sets = methods::letter_sets(means, methods::PairLsd(lsd));
    ASSERT_TRUE(sets.has_value());
    const auto groups = methods::letter_groups(means, lsd);
    const SpeciesLetters letters(*sets, n);
    ASSERT_EQ(letters.size(), n);
    std::vector<std::size_t> at;
    for (std::size_t j = 0; j < n; ++j) {
      ASSERT_EQ(letters[j], groups[j]) << design << " species " << j;
      at.push_back(2 * j + 1);
    }
    EXPECT_EQ(letters, SpeciesLetters(groups)) << design;
    const SpeciesLetters spread = letters.spread(at, 2 * n + 1);
    ASSERT_EQ(spread.size(), 2 * n + 1);
    for (std::size_t k = 0; k < spread.size(); ++k) {
      EXPECT_EQ(spread[k], k % 2 == 1 ? groups[k / 2] : std::vector<std::string>{})
          << design << " species " << k;
    }
  }
}

}  // namespace
}  // namespace taxweight::datafile
