// The pairs a measured character tells apart and their compact letter
// display: small designs worked out by hand, and the two properties of the
// letters over generated designs.
#include "methods/letter_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "methods/continuous_analysis.h"
#include "tests/support/seeded_random.h"

namespace taxweight::methods {
namespace {

std::vector<std::string> letters_of(const std::vector<float>& means, float dms) {
  std::vector<std::string> texts;
  for (const auto& letters : letter_groups(means, dms)) texts.push_back(letters_text(letters));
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
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(letters_of(c.means, c.dms), c.letters) << c.what;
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

// Generated designs: means drawn in clusters, so that every kind of overlap
// arises. The letters part exactly the pairs that differ, and those pairs are
// the ones behind D: all pairs less those the method counts as alike.
TEST(LetterGroups, PartExactlyThePairsThatDiffer) {
  test_support::SeededRandom random(31);
  for (int design = 0; design < 400; ++design) {
    const std::size_t n = 2 + random.below(25);
    std::vector<float> means(n);
    for (float& mean : means) {
      mean = static_cast<float>(random.below(6)) + static_cast<float>(random.below(1000)) / 1000.0f;
    }
    const float dms = 0.2f + static_cast<float>(random.below(1500)) / 1000.0f;
    const auto groups = letter_groups(means, dms);
    ASSERT_EQ(groups.size(), n);
    const auto pairs = differing_pairs(means, dms);
    std::size_t differ = 0;
    for (std::size_t j = 0; j < n; ++j) {
      EXPECT_FALSE(groups[j].empty());
      for (std::size_t k = j + 1; k < n; ++k) {
        const bool alike = means_alike(means[j], means[k], dms);
        differ += alike ? 0 : 1;
        EXPECT_EQ(share_a_letter(groups[j], groups[k]), alike)
            << "design " << design << ", species " << j << " and " << k;
      }
    }
    EXPECT_EQ(pairs.size(), differ);
    const auto all = static_cast<std::int64_t>(n * (n - 1) / 2);
    EXPECT_EQ(static_cast<std::int64_t>(pairs.size()), all - pairs_alike(means, dms));
  }
}

}  // namespace
}  // namespace taxweight::methods
