// What a table's cells are, as its options say: the tokens of missing data
// (--missing) and the note that names them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "readers/table/scan.h"
#include "readers/table/table_reader.h"
#include "tests/table_inputs.h"
#include "weigh/weigh.h"

namespace taxweight {
namespace {

using datafile::CharacterKind;
using datafile::Study;
using datafile::TableOptions;
using test_support::TableBytes;
using namespace std::string_literals;

constexpr std::int32_t kOut = datafile::DiscreteData::kMissing;

TableOptions with_missing(std::vector<std::string> tokens) {
  TableOptions options;
  options.missing = std::move(tokens);
  return options;
}

Study read(std::string_view bytes, const TableOptions& options = {}, bool rewindable = true) {
  TableBytes table(bytes, rewindable);
  return datafile::read_table(table.input, options);
}

// Each species' measurements.
std::vector<std::vector<float>> by_species(const datafile::Character& character) {
  std::vector<std::vector<float>> out;
  const datafile::ContinuousData& data = character.continuous;
  for (std::size_t s = 0; s + 1 < data.start.size(); ++s) {
    out.emplace_back(data.values.begin() + static_cast<std::ptrdiff_t>(data.start[s]),
                     data.values.begin() + static_cast<std::ptrdiff_t>(data.start[s + 1]));
  }
  return out;
}

// --- Missing data -----------------------------------------------------------

// Three species of three specimens, one cell of each unmeasured and written
// as a spreadsheet's users write it; quoted cells go through libcsv, the
// others are split directly.
const std::string kUnmeasured =
    "species,wing length\n"
    "Apis,1.0\nApis,n/a\nApis,1.2\n"
    "Bombus,2.0\nBombus,\"-\"\nBombus,2.2\n"
    "Vespa,2.3\nVespa,2.5\nVespa, - \n";

TEST(MissingTokens, CellsEqualToATokenAreMissingData) {
  const struct {
    std::vector<std::string> tokens;
    std::string table;
    std::vector<std::vector<float>> values;  // empty: the column is discrete
  } cases[] = {
      {{"n/a", "-"}, kUnmeasured, {{1.0f, 1.2f}, {2.0f, 2.2f}, {2.3f, 2.5f}}},
      {{" n/a ", "-"}, kUnmeasured, {{1.0f, 1.2f}, {2.0f, 2.2f}, {2.3f, 2.5f}}},  // trimmed too
      {{"n/a"}, kUnmeasured, {}},       // "-" is still a text
      {{"N/A", "-"}, kUnmeasured, {}},  // compared byte for byte, as R does
      // A token that is a number: that text only, not the value.
      {{"-999"},
       "species,w\nApis,-999\nApis,1.5\nBombus,\"-999\"\nBombus,-999.0\nBombus,2\n",
       {{1.5f}, {-999.0f, 2.0f}}},
      {{"0"}, "species,w\nApis,0\nApis,0.0\nBombus,1\nBombus,0\n", {{0.0f}, {1.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table + " with " + std::to_string(c.tokens.size()) + " tokens, the first " +
                 c.tokens[0]);
    // The same study whichever way the lines are split.
    datafile::table::ScanTuning by_libcsv;
    by_libcsv.split_directly = false;
    datafile::table::ScanTuning small;
    small.block_bytes = 5;
    TableBytes table(c.table, true);
    const Study study = datafile::read_table(table.input, with_missing(c.tokens));
    for (const auto& tuning : {by_libcsv, small}) {
      TableBytes again(c.table, true);
      EXPECT_TRUE(test_support::same_study(
          study, datafile::table::read_table_tuned(again.input, with_missing(c.tokens), tuning)));
    }
    ASSERT_EQ(study.characters.size(), 1u);
    const datafile::Character& character = study.characters[0];
    if (c.values.empty()) {
      EXPECT_EQ(character.kind, CharacterKind::discrete);
    } else {
      EXPECT_EQ(character.kind, CharacterKind::continuous);
      EXPECT_EQ(by_species(character), c.values);
      EXPECT_TRUE(character.notes.empty());
    }
  }
}

// A token is missing data in a discrete column too: not a state, and no
// disagreement with the species' other rows.
TEST(MissingTokens, ATokenIsNoState) {
  const Study study =
      read("species,colour\nApis,red\nApis,n/a\nBombus,n/a\nVespa,blue\n", with_missing({"n/a"}));
  ASSERT_EQ(study.characters.size(), 1u);
  EXPECT_EQ(study.characters[0].discrete.states, (std::vector<std::string>{"red", "blue"}));
  EXPECT_EQ(study.characters[0].discrete.state_of, (std::vector<std::int32_t>{0, kOut, 1}));
  EXPECT_TRUE(study.characters[0].notes.empty());
}

// A column of measurements with more than 255 distinct texts, whose texts
// are dropped, turned discrete by a late text: its second reading takes the
// tokens as missing data as the first did.
TEST(MissingTokens, TheSecondReadingTakesThemToo) {
  std::string table = "species,shell\n";
  for (int s = 0; s < 300; ++s) {
    const std::string species = "Species " + std::to_string(s) + ",";
    const std::string value = std::to_string(s) + ".50\n";
    table += species + value + species + (s == 7 ? "nd\n" : value);
  }
  table += "Zonitoides nitidus,broken\n";
  const Study study = read(table, with_missing({"nd"}));
  ASSERT_EQ(study.characters.size(), 1u);
  const datafile::Character& shell = study.characters[0];
  EXPECT_EQ(shell.kind, CharacterKind::discrete);
  EXPECT_EQ(shell.unreadable, "");
  ASSERT_EQ(shell.discrete.states.size(), 301u);  // "nd" is none of them
  EXPECT_EQ(shell.discrete.states[7], "7.50");
  EXPECT_EQ(shell.discrete.state_of[7], 7);  // its one measured row, no disagreement
}

// --missing n/a,- makes the column measurements again, and its D is the one
// worked by hand. Species means 1.1, 2.1 and 2.4 of two specimens each; the
// residual sum of squares 3 x 0.02 = 0.06 on 6 - 3 = 3 degrees of freedom,
// MSres = 0.02; with q = 5.91, lsd = q sqrt(MSres / 2) = 5.91 x 0.1 = 0.591.
// Apis-Bombus (1.0) and Apis-Vespa (1.3) differ, Bombus-Vespa (0.3) does
// not: D = 5 x 2 / 3 = 3.3333, WD = 4.33, WA = 2.67.
TEST(MissingTokens, TheColumnIsWeighedAsMeasurements) {
  datafile::WeighOptions weighing;
  weighing.fixed_q = 5.91f;
  const datafile::WeighedStudy without = weigh_study(read(kUnmeasured), weighing);
  ASSERT_EQ(without.characters.size(), 1u);
  EXPECT_TRUE(std::isnan(without.characters[0].d));  // discrete, each species' rows disagree

  const datafile::WeighedStudy weighed =
      weigh_study(read(kUnmeasured, with_missing({"n/a", "-"})), weighing);
  ASSERT_EQ(weighed.characters.size(), 1u);
  const datafile::CharacterWeight& wing = weighed.characters[0];
  EXPECT_EQ(wing.specimens, 2);
  EXPECT_NEAR(wing.d, 10.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(wing.weights.wd, 4.3333f, 1e-3f);
  EXPECT_NEAR(wing.weights.wa, 2.6667f, 1e-3f);
}

// The note on a column of numbers that a few texts made discrete names them
// and the mends, written as a shell takes them.
TEST(MissingTokens, TheNoteNamesTheTextsAndTheMends) {
  const std::string rows = "Apis,1.0\nApis,1.2\nBombus,2.0\nBombus,2.2\nVespa,2.3\nVespa,2.5\n";
  const struct {
    std::string table;
    std::string note;
  } cases[] = {
      {"species,wing\n" + rows + "Vespa,n/a\n",
       "read as discrete: \"n/a\" on line 8 is not a number: if it marks no measurement, give "
       "--missing n/a, or --continuous wing to read every text as missing data"},
      {kUnmeasured,
       "read as discrete: \"n/a\" on line 3 is not a number, nor is \"-\": if they mark no "
       "measurement, give --missing n/a,-, or --continuous 'wing length' to read every text as "
       "missing data"},
      {"species,wing\n" + rows + "Apis,nd\nApis,n d\nBombus,x\n",
       "read as discrete: \"nd\" on line 8 is not a number, nor are \"n d\" and \"x\": if they "
       "mark no measurement, give --missing 'nd,n d,x', or --continuous wing to read every text "
       "as missing data"},
      // Four texts: too many to list for --missing.
      {"species,wing\n" + rows + rows + "Apis,a\nApis,b\nBombus,c\nVespa,d\n",
       "read as discrete: \"a\" on line 14 is not a number, nor are \"b\", \"c\" and 1 more "
       "text: give --continuous wing to read every text as missing data"},
      // A text with a comma cannot be a token of the list; a header cell with
      // one cannot name its column, its number can.
      {"species,\"wing, mm\"\n" + rows + "Vespa,\"1,5\"\n",
       "read as discrete: \"1,5\" on line 8 is not a number: give --continuous 2 to read every "
       "text as missing data"},
      // One row a species: numbers are states anyway, so no mend.
      {"species,wing\nApis,1\nBombus,2\nVespa,3\nMelipona,n/a\n",
       "read as discrete: \"n/a\" on line 5 is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Study study = read(c.table);
    ASSERT_EQ(study.characters.size(), 1u);
    ASSERT_FALSE(study.characters[0].notes.empty());
    EXPECT_EQ(study.characters[0].notes[0], c.note);
  }
}

}  // namespace
}  // namespace taxweight
