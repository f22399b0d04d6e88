// The text helpers that messages use: names quoted and cut, and the word a
// user most likely meant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/name_text.h"
#include "text/nearest.h"

namespace taxweight::text {
namespace {

TEST(QuotedText, CutAfterFortyBytesAtTheEndOfACharacter) {
  const std::string forty(40, 'a');
  const struct {
    std::string text, quoted;
  } cases[] = {
      {"Apis mellifera", "\"Apis mellifera\""},
      {"", "\"\""},
      {forty, "\"" + forty + "\""},
      {forty + "b", "\"" + forty + "...\""},
      // An é (2 bytes) that would end at byte 41 is left out whole.
      {std::string(39, 'a') + "\xC3\xA9" + "x", "\"" + std::string(39, 'a') + "...\""},
      // A byte that starts no character counts as one, and is shown as "?".
      {std::string(39, 'a') + "\xFF\xFF", "\"" + std::string(39, 'a') + "?...\""},
      // A line break in a quoted header cell keeps the message one line; a
      // tab is a blank of the line, as the warning on blanks shows it.
      {"head width,\nmm", "\"head width,?mm\""},
      {"Apis\tmellifera\r\x7F", "\"Apis\tmellifera??\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted_text(c.text), c.quoted) << c.text;
}

TEST(Nearest, LetterCaseFirstThenFewestEdits) {
  const std::vector<std::string> columns = {"specimen", "species", "wing", "Wings", "colour"};
  const struct {
    std::string word;
    std::optional<std::string> meant;
  } cases[] = {
      {"Species", "species"},  // letter case alone
      {"wings", "Wings"},      // letter case before the nearer by an edit ("wing")
      {"wnig", "wing"},        // two neighbours swapped: one edit
      {"specis", "species"},   // a letter left out
      {"colours", "colour"},  {"taxon", std::nullopt},  // nothing within a third of its length
      {"x", std::nullopt},    {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(nearest(c.word, columns), c.meant) << c.word;
}

TEST(Nearest, EditDistanceCountsEachKindOfEditOnce) {
  EXPECT_EQ(edit_distance("", ""), 0u);
  EXPECT_EQ(edit_distance("abc", ""), 3u);
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
  EXPECT_EQ(edit_distance("ab", "ba"), 1u);   // a swap of neighbours
  EXPECT_EQ(edit_distance("ca", "abc"), 3u);  // no edit of a swapped pair again
  EXPECT_EQ(edit_distance("WING", "wing"), 0u);
}

}  // namespace
}  // namespace taxweight::text
