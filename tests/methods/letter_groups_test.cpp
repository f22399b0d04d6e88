// The pairs a measured character tells apart and their compact letter
// display: small designs worked out by hand, the names of the letters, the
// letters against every maximal group found by brute force, the runs of the
// sorted means against the general search, and the two properties of the
// letters over generated designs.
#include "methods/letter_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "methods/continuous_analysis.h"
#include "methods/maximal_cliques.h"
#include "methods/means_alike.h"
#include "methods/pair_lsd.h"
#include "tests/support/seeded_random.h"

namespace taxweight::methods {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using test_support::SeededRandom;

std::vector<std::string> letters_of(const std::vector<float>& means, const PairLsd& lsd,
                                    std::size_t max_letters = kMaxLetters) {
  std::vector<std::string> texts;
  for (const auto& letters : letter_groups(means, lsd, max_letters)) {
    texts.push_back(letters_text(letters));
  }
  return texts;
}

TEST(LetterGroups, SmallDesignsWorkedByHand) {
  struct Case {
    const char* what;
    std::vector<float> means;
    float dms;
    std::vector<std::string> letters;  // in the order of the means
    // clang-format off
  } cases[] = {
      {"all alike", {1.0f, 1.1f, 1.2f}, 1.0f, {"a", "a", "a"}},
      // The highest mean gets a.
      {"all different", {1.0f, 5.0f, 10.0f}, 1.0f, {"c", "b", "a"}},
      // A and C differ, B differs from neither: B holds both letters.
      {"a chain", {1.0f, 2.0f, 3.0f}, 1.5f, {"b", "ab", "a"}},
      {"two clusters", {1.0f, 1.2f, 5.0f, 5.3f}, 0.5f, {"b", "b", "a", "a"}},
      // A difference equal to the least significant difference is alike.
      {"on the edge", {2.0f, 4.0f}, 2.0f, {"a", "a"}},
      {"one species", {7.0f}, 1.0f, {"a"}},
      // Equal means by their order in the data; a NaN mean alone and last.
      {"ties and NaN", {3.0f, kNaN, 3.0f, 9.0f}, 1.0f, {"b", "c", "b", "a"}},
      // A negative lsd: not even equal means are alike.
      {"negative lsd", {3.0f, 3.0f}, -1.0f, {"a", "b"}},
      {"NaN lsd", {3.0f, 3.0f}, kNaN, {"a", "b"}},
      // Infinite means with a finite lsd are alike with none.
      {"infinite means", {1.0f, kInf, 1.5f, -kInf, kNaN}, 1.0f, {"b", "a", "b", "c", "d"}},
      // With an infinite lsd every defined pair is alike but two infinite
      // means of one sign (inf - inf is NaN): the two +inf take a letter
      // each with all the rest.
      {"infinite lsd", {1.0f, kInf, -kInf, kInf, 2.0f}, kInf, {"ab", "a", "ab", "b", "ab"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(letters_of(c.means, PairLsd(c.dms)), c.letters) << c.what;
    std::vector<std::string> texts;
    for (const auto& letters : letter_groups(c.means, c.dms))
      texts.push_back(letters_text(letters));
    EXPECT_EQ(texts, c.letters) << c.what << ", one lsd";
  }
}

// q x deviation = 2: two species measured 100 times have lsd 2 / 10 = 0.2,
// one measured 100 times and one once 2 / sqrt(200/101) = 1.42. A (0, 100
// specimens) and B (1, 100) differ; C (1.4, once) is alike with both. No
// interval relation: the letters {C, B} and {C, A}.
TEST(LetterGroups, EachPairsOwnLsdWorkedByHand) {
  const std::vector<std::int32_t> counts = {100, 100, 1};
  const PairLsd lsd(counts, 2.0f, 1.0f);
  EXPECT_EQ(letters_of({0.0f, 1.0f, 1.4f}, lsd), (std::vector<std::string>{"b", "a", "ab"}));
  // C at 1.5 lies beyond 1.42 of A: then B and C share a letter, A has one alone.
  EXPECT_EQ(letters_of({0.0f, 1.0f, 1.5f}, lsd), (std::vector<std::string>{"b", "a", "a"}));
}

TEST(LetterGroups, NoLettersBeyondTheBound) {
  // Four means 1 apart, lsd 0.5: four letters.
  const std::vector<float> apart = {0.0f, 1.0f, 2.0f, 3.0f};
  EXPECT_EQ(letters_of(apart, PairLsd(0.5f), 4), (std::vector<std::string>{"d", "c", "b", "a"}));
  EXPECT_TRUE(letters_of(apart, PairLsd(0.5f), 3).empty());
  // Two +inf and two -inf means with an infinite lsd: four letters by the
  // general search.
  const std::vector<float> infinite = {kInf, kInf, 0.0f, -kInf, -kInf};
  EXPECT_EQ(letters_of(infinite, PairLsd(kInf), 4),
            (std::vector<std::string>{"ab", "cd", "abcd", "ac", "bd"}));
  EXPECT_TRUE(letters_of(infinite, PairLsd(kInf), 3).empty());
  // And beyond the budget of work.
  const std::vector<std::size_t> order = {0, 1, 2, 3, 4};
  EXPECT_TRUE(maximal_cliques(infinite, order, PairLsd(kInf), 4, 1'000'000).has_value());
  EXPECT_FALSE(maximal_cliques(infinite, order, PairLsd(kInf), 4, 1).has_value());
}

TEST(LetterNames, BijectiveBase26InLowerCase) {
  struct Case {
    std::size_t index;
    const char* name;
  } cases[] = {{0, "a"},     {1, "b"},     {25, "z"},      {26, "aa"},
               {27, "ab"},   {51, "az"},   {52, "ba"},     {701, "zz"},
               {702, "aaa"}, {703, "aab"}, {18277, "zzz"}, {18278, "aaaa"}};
  for (const Case& c : cases) EXPECT_EQ(letter_name(c.index), c.name) << c.index;

  struct Text {
    std::vector<std::string> letters;
    const char* text;
  } texts[] = {{{"a", "b", "d"}, "abd"}, {{"z", "aa"}, "z,aa"}, {{"ab"}, "ab"}, {{}, ""}};
  for (const Text& t : texts) EXPECT_EQ(letters_text(t.letters), t.text) << t.text;
}

TEST(DifferingPairs, InThePairOrderOfTheMethod) {
  const std::vector<float> means = {1.5f, 3.5f, 10.5f};
  EXPECT_EQ(differing_pairs(means, 2.955f),
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {1, 2}}));
  EXPECT_TRUE(differing_pairs(means, 10.0f).empty());
}

bool share_a_letter(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& letter : a) {
    for (const std::string& other : b) {
      if (letter == other) return true;
    }
  }
  return false;
}

// A design: the means and the lsd of each pair, from one lsd or from counts.
struct Design {
  std::vector<float> means;
  std::vector<std::int32_t> counts;  // empty for one lsd
  float lsd = 0.0f;
  PairLsd pair_lsd() const { return counts.empty() ? PairLsd(lsd) : PairLsd(counts, lsd, 1.0f); }
};

// Means in clusters, so that every kind of overlap arises, with ties, and
// NaN and infinite means in some designs; one lsd, or counts 1 to 12
// (q x deviation = lsd).
Design generated(SeededRandom& random, std::size_t n, bool counts, bool special) {
  Design d;
  for (std::size_t j = 0; j < n; ++j) {
    constexpr float kSpecial[] = {kNaN, kInf, -kInf};
    const std::uint32_t kind = random.below(10);
    float mean =
        static_cast<float>(random.below(6)) + static_cast<float>(random.below(1000)) / 1000.0f;
    if (kind == 0 && j > 0) mean = d.means[random.below(static_cast<std::uint32_t>(j))];
    if (kind == 1 && special) mean = kSpecial[random.below(3)];
    d.means.push_back(mean);
    if (counts) d.counts.push_back(static_cast<std::int32_t>(1 + random.below(12)));
  }
  d.lsd = 0.2f + static_cast<float>(random.below(1500)) / 1000.0f;
  if (counts) d.lsd *= 2.0f;
  return d;
}

// The letters part exactly the pairs that differ, and those pairs are the
// ones behind D: all pairs less those the method counts as alike.
TEST(LetterGroups, PartExactlyThePairsThatDiffer) {
  SeededRandom random(31);
  for (int design = 0; design < 600; ++design) {
    const std::size_t n = 2 + random.below(design % 10 < 2 ? 200 : 25);
    const Design d = generated(random, n, design % 2 == 1, design % 3 == 0);
    const PairLsd lsd = d.pair_lsd();
    const auto groups = letter_groups(d.means, lsd);
    ASSERT_EQ(groups.size(), n) << "design " << design;
    const auto pairs = differing_pairs(d.means, lsd);
    std::size_t differ = 0;
    for (std::size_t j = 0; j < n; ++j) {
      EXPECT_FALSE(groups[j].empty());
      for (std::size_t k = j + 1; k < n; ++k) {
        const bool alike = means_alike(d.means[j], d.means[k], lsd(j, k));
        differ += alike ? 0 : 1;
        ASSERT_EQ(share_a_letter(groups[j], groups[k]), alike)
            << "design " << design << ", species " << j << " and " << k;
      }
    }
    EXPECT_EQ(pairs.size(), differ);
    const auto all = static_cast<std::int64_t>(n * (n - 1) / 2);
    EXPECT_EQ(static_cast<std::int64_t>(pairs.size()), all - pairs_alike(d.means, lsd));
  }
}

// Every letter is a group of species all alike that no other species could
// join, and no two letters are the same group: at sizes beyond the brute
// force below, with an lsd for each pair.
TEST(LetterSets, AreMaximalGroupsEachOnce) {
  SeededRandom random(34);
  for (int design = 0; design < 200; ++design) {
    const std::size_t n = 2 + random.below(design % 4 == 0 ? 250 : 70);
    const Design d = generated(random, n, true, design % 3 == 0);
    const PairLsd lsd = d.pair_lsd();
    const auto letters = letter_sets(d.means, lsd);
    ASSERT_TRUE(letters.has_value()) << "design " << design;
    auto alike = [&](std::size_t a, std::size_t b) {
      return means_alike(d.means[a], d.means[b], lsd(a, b));
    };
    for (std::size_t l = 0; l < letters->size(); ++l) {
      const std::vector<std::size_t>& letter = (*letters)[l];
      std::vector<bool> member(n, false);
      for (const std::size_t a : letter) member[a] = true;
      for (std::size_t a = 0; a < letter.size(); ++a) {
        for (std::size_t b = a + 1; b < letter.size(); ++b) {
          ASSERT_TRUE(alike(letter[a], letter[b])) << "design " << design << ", letter " << l;
        }
      }
      for (std::size_t c = 0; c < n; ++c) {
        const bool joins = !member[c] && std::all_of(letter.begin(), letter.end(),
                                                     [&](std::size_t a) { return alike(a, c); });
        ASSERT_FALSE(joins) << "design " << design << ", letter " << l << ", species " << c;
      }
      if (l > 0) {
        ASSERT_NE(letter, (*letters)[l - 1]) << "design " << design;
      }
    }
  }
}

// The letters of the runs and of the general search on one lsd: the same
// sets in the same order.
TEST(LetterSets, TheRunsOfSortedMeansAreTheGroupsOfTheGeneralSearch) {
  SeededRandom random(32);
  constexpr float kOdd[] = {0.0f, -0.0f, -1.0f, kNaN};
  for (int design = 0; design < 600; ++design) {
    const std::size_t n = random.below(design % 20 == 1 ? 300 : 30);
    Design d = generated(random, n, false, design % 3 == 0);
    // The runs take no infinite mean.
    std::replace_if(
        d.means.begin(), d.means.end(), [](float m) { return std::isinf(m); }, kNaN);
    if (design % 10 == 0) d.lsd = kOdd[random.below(std::size(kOdd))];
    const auto runs = letter_sets_by_runs(d.means, d.lsd);
    const auto search = letter_sets_by_search(d.means, PairLsd(d.lsd));
    ASSERT_TRUE(runs.has_value() && search.has_value()) << "design " << design;
    ASSERT_EQ(*runs, *search) << "design " << design;
  }
}

// Every group of species pairwise alike that no other species could join,
// by trying every subset, in the letters' order: by the positions of their
// species in mean order (highest first, ties by index, NaN last).
LetterSets brute_force_letters(const std::vector<float>& means, const PairLsd& lsd) {
  const std::size_t n = means.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (std::isnan(means[b])) return !std::isnan(means[a]);
    return !std::isnan(means[a]) && means[a] > means[b];
  });
  auto alike = [&](std::size_t a, std::size_t b) {
    return means_alike(means[a], means[b], lsd(a, b));
  };
  auto group = [&](std::uint32_t set) {
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = a + 1; b < n; ++b) {
        if ((set >> a & 1) && (set >> b & 1) && !alike(a, b)) return false;
      }
    }
    return true;
  };
  std::vector<std::vector<std::size_t>> positions;
  for (std::uint32_t set = 1; set < (1u << n); ++set) {
    if (!group(set)) continue;
    bool maximal = true;
    for (std::size_t c = 0; c < n && maximal; ++c) {
      if (!(set >> c & 1) && group(set | 1u << c)) maximal = false;
    }
    if (!maximal) continue;
    std::vector<std::size_t>& letter = positions.emplace_back();
    for (std::size_t p = 0; p < n; ++p) {
      if (set >> order[p] & 1) letter.push_back(p);
    }
  }
  std::sort(positions.begin(), positions.end(), letter_before);
  LetterSets letters;
  for (const auto& letter : positions) {
    auto& species = letters.emplace_back();
    for (const std::size_t p : letter) species.push_back(order[p]);
  }
  return letters;
}

TEST(LetterSets, AreEveryMaximalGroupOfSpeciesAlike) {
  SeededRandom random(33);
  constexpr float kSpecial[] = {kInf, -kInf, kNaN};
  for (int design = 0; design < 500; ++design) {
    const std::size_t n = 1 + random.below(11);
    Design d = generated(random, n, design % 4 != 0, design % 3 == 0);
    if (design % 5 == 0)
      d.means[random.below(static_cast<std::uint32_t>(n))] = kSpecial[random.below(3)];
    if (design % 7 == 0 && d.counts.empty()) d.lsd = kInf;
    const PairLsd lsd = d.pair_lsd();
    const auto letters = letter_sets(d.means, lsd);
    ASSERT_TRUE(letters.has_value()) << "design " << design;
    EXPECT_EQ(*letters, brute_force_letters(d.means, lsd)) << "design " << design;
  }
}

}  // namespace
}  // namespace taxweight::methods
