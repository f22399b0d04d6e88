// The table reader: specimen and species tables as spreadsheets export
// them, their kinds, missing data and disagreeing rows, every fault with its
// line, and hostile files in bounded time and memory.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "readers/table/cells.h"
#include "readers/table/names.h"
#include "readers/table/scan.h"
#include "readers/table/table_reader.h"
#include "study/data_file_error.h"
#include "tests/support/seeded_random.h"
#include "tests/table_inputs.h"

namespace taxweight {
namespace {

using datafile::CharacterKind;
using datafile::DataFileError;
using datafile::Study;
using datafile::TableOptions;
using datafile::Warning;
using datafile::table::ScanTuning;
using test_support::file_bytes;
using test_support::same_study;
using test_support::TableBytes;
using namespace std::string_literals;

constexpr std::int32_t kOut = datafile::DiscreteData::kMissing;
constexpr std::int32_t kDis = datafile::DiscreteData::kDisagree;
const std::string kFixtures = TAXWEIGHT_TABLE_FIXTURES;

// Every column of one kind, as --continuous or --discrete says.
TableOptions forced(CharacterKind kind) {
  TableOptions options;
  options.forced_kind = kind;
  return options;
}

Study read_bytes(std::string_view bytes, TableOptions options = {},
                 std::size_t block = datafile::table::kReadBytes) {
  TableBytes table(bytes, true);
  datafile::table::ScanTuning tuning;
  tuning.block_bytes = block;
  return datafile::table::read_table_tuned(table.input, options, tuning);
}
Study read_fixture(const std::string& name, TableOptions options = {}) {
  return read_bytes(file_bytes(kFixtures + "/" + name), options);
}
Study read_piped(std::string_view bytes, TableOptions options = {}) {
  TableBytes table(bytes, false);
  return datafile::read_table(table.input, options);
}

// What a reading gives: a study, or a fault with its line.
struct Outcome {
  bool failed = false;
  std::int64_t line = 0;
  std::string message;
  Study study;
};
Outcome read_outcome(std::string_view bytes, const TableOptions& options,
                     const ScanTuning& tuning) {
  Outcome outcome;
  try {
    TableBytes table(bytes, true);
    outcome.study = datafile::table::read_table_tuned(table.input, options, tuning);
  } catch (const DataFileError& error) {
    outcome.failed = true;
    outcome.line = error.line();
    outcome.message = error.what();
  }
  return outcome;
}
bool same_outcome(const Outcome& a, const Outcome& b) {
  return a.failed == b.failed && a.line == b.line && a.message == b.message &&
         same_study(a.study, b.study) && test_support::same_warnings(a.study, b.study);
}
// The ways of reading that must agree: whole blocks with lines split
// directly, libcsv alone, small blocks, and small pieces on three threads.
std::vector<ScanTuning> every_way() {
  ScanTuning direct;
  ScanTuning by_libcsv;
  by_libcsv.split_directly = false;
  ScanTuning small_blocks;
  small_blocks.block_bytes = 7;
  ScanTuning threads;
  threads.jobs = 3;
  threads.piece_bytes = 16;
  return {direct, by_libcsv, small_blocks, threads};
}

void expect_warnings(const Study& study, const std::vector<Warning>& warnings) {
  ASSERT_EQ(study.warnings.size(), warnings.size());
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    EXPECT_EQ(study.warnings[i].line, warnings[i].line) << i;
    EXPECT_EQ(study.warnings[i].text, warnings[i].text) << i;
  }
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

void expect_continuous(const datafile::Character& character, const std::string& name,
                       const std::vector<std::vector<float>>& values) {
  SCOPED_TRACE(name);
  EXPECT_EQ(character.name, name);
  EXPECT_EQ(character.kind, CharacterKind::continuous);
  EXPECT_EQ(by_species(character), values);
  EXPECT_TRUE(character.notes.empty());
  EXPECT_EQ(character.unreadable, "");
}

void expect_discrete(const datafile::Character& character, const std::string& name,
                     const std::vector<std::string>& states,
                     const std::vector<std::int32_t>& state_of,
                     const std::vector<std::string>& notes = {}) {
  SCOPED_TRACE(name);
  EXPECT_EQ(character.name, name);
  EXPECT_EQ(character.kind, CharacterKind::discrete);
  EXPECT_EQ(character.discrete.states, states);
  EXPECT_EQ(character.discrete.state_of, state_of);
  EXPECT_EQ(character.notes, notes);
  EXPECT_EQ(character.unreadable, "");
}

// --- Tables a taxonomist keeps -------------------------------------------

TEST(TableFixtures, SpecimenTableWithMissingCellsAndATextColumn) {
  const Study study = read_fixture("bee_specimens.csv");
  EXPECT_EQ(study.species, (std::vector<std::string>{"Apis mellifera", "Bombus terrestris"}));
  ASSERT_EQ(study.characters.size(), 3u);
  expect_continuous(study.characters[0], "wing length (mm)", {{9.1f, 9.3f, 9.2f}, {12.0f, 11.8f}});
  expect_continuous(study.characters[1], "tergite hairs", {{12.0f, 12.0f}, {14.0f, 15.0f, 14.0f}});
  expect_discrete(study.characters[2], "colour", {"brown", "black"}, {0, 1});
}

TEST(TableFixtures, OneRowPerSpeciesTabSeparatedIsDiscreteEvenWhereNumeric) {
  const Study study = read_fixture("ground_beetles.tsv");
  EXPECT_EQ(study.species,
            (std::vector<std::string>{"Carabus auratus", "Carabus nemoralis",
                                      "Cicindela campestris", "Pterostichus niger"}));
  ASSERT_EQ(study.characters.size(), 3u);
  expect_discrete(study.characters[0], "elytra colour", {"green", "bronze", "black"}, {0, 1, 0, 2});
  expect_discrete(study.characters[1], "antennal segments", {"11", "10"}, {0, 0, kOut, 1});
  expect_discrete(study.characters[2], "pronotum length (mm)", {"2.5", "2.1", "1.8"}, {0, 1, 2, 0});
}

TEST(TableFixtures, SemicolonsWithDecimalCommas) {
  const Study study = read_fixture("snail_shells.csv");
  EXPECT_EQ(study.species, (std::vector<std::string>{"Helix pomatia", "Cepaea nemoralis"}));
  ASSERT_EQ(study.characters.size(), 3u);
  expect_continuous(study.characters[0], "shell height (mm)", {{40.5f, 42.0f}, {22.75f, 12.3f}});
  expect_continuous(study.characters[1], "shell width (mm)", {{38.25f, 39.5f}, {19.0f, 21.0f}});
  expect_continuous(study.characters[2], "whorls", {{4.5f, 5.0f}, {5.0f}});
}

TEST(TableFixtures, QuotedNamesWithDelimitersQuotesAndLineBreaks) {
  const Study study = read_fixture("quoted_names.csv");
  EXPECT_EQ(study.species, (std::vector<std::string>{"Bombus \"Big\" terrestris",
                                                     "Apis, the honey bee", "Vespa\ncrabro"}));
  ASSERT_EQ(study.characters.size(), 2u);
  expect_discrete(study.characters[0], "habitat, main", {"meadow", "garden", "woodland"},
                  {0, 1, 2});
  expect_discrete(study.characters[1], "remark", {"first line\nsecond line", "plain"},
                  {0, 1, kOut});
}

TEST(TableFixtures, ByteOrderMarkCrLfAndBlankLinesAtTheEnd) {
  const Study study = read_fixture("bom_crlf.csv");
  EXPECT_EQ(study.species, (std::vector<std::string>{"Andrena fulva", "Osmia bicornis"}));
  ASSERT_EQ(study.characters.size(), 1u);
  expect_continuous(study.characters[0], "body length (mm)", {{12.5f, 13.0f}, {10.25f}});
}

// Rows of a species that agree give its state (missing rows aside); rows
// that disagree give kDisagree, with a note. The states are those of the
// species weighed, in the order the file first shows them: "black" comes
// first, on a row of Polistes, which is left out.
TEST(TableFixtures, DisagreeingRowsAndTheOrderOfStates) {
  const Study study = read_fixture("wasp_colours.csv");
  EXPECT_EQ(study.species, (std::vector<std::string>{"Polistes dominula", "Vespula vulgaris",
                                                     "Vespa crabro", "Dolichovespula media"}));
  ASSERT_EQ(study.characters.size(), 1u);
  expect_discrete(study.characters[0], "caste colour", {"black", "yellow"}, {kDis, 1, 0, kOut},
                  {"Polistes dominula: rows disagree (black, red)"});
}

TEST(TableFixtures, ForcedDiscreteMakesEveryDistinctTextAState) {
  const Study study = read_fixture("bee_specimens.csv", forced(CharacterKind::discrete));
  ASSERT_EQ(study.characters.size(), 3u);
  expect_discrete(study.characters[0], "wing length (mm)", {}, {kDis, kDis},
                  {"Apis mellifera: rows disagree (9.1, 9.3, 9.2)",
                   "Bombus terrestris: rows disagree (12.0, 11.8)"});
  expect_discrete(study.characters[1], "tergite hairs", {"12"}, {0, kDis},
                  {"Bombus terrestris: rows disagree (14, 15)"});
  expect_discrete(study.characters[2], "colour", {"brown", "black"}, {0, 1});
}

// Forced continuous, a cell that is not a number is missing data: a column
// of texts has no measurements left, with one warning at its first cell.
TEST(TableFixtures, ForcedContinuousReadsTextsAsMissingWithAWarning) {
  const Study study = read_fixture("ground_beetles.tsv", forced(CharacterKind::continuous));
  ASSERT_EQ(study.characters.size(), 3u);
  expect_continuous(study.characters[0], "elytra colour", {{}, {}, {}, {}});
  expect_continuous(study.characters[1], "antennal segments", {{11.0f}, {11.0f}, {}, {10.0f}});
  expect_continuous(study.characters[2], "pronotum length (mm)", {{2.5f}, {2.1f}, {1.8f}, {2.5f}});
  ASSERT_EQ(study.warnings.size(), 1u);
  EXPECT_EQ(study.warnings[0].line, 2);
  EXPECT_EQ(study.warnings[0].text,
            "\"green\" in the column \"elytra colour\" is not a number: read as missing data, "
            "and so are 3 more cells of the column");
}

// A column's kind is known at the end: a text after measurements makes it
// discrete, with the measurements' texts as states; a column of missing
// cells only stays continuous; "inf" and "nan" are texts.
TEST(TableFixtures, KindOfAColumnFromAllItsCells) {
  {
    const Study study = read_bytes(
        "species,setae\nLasius niger,11\nLasius niger,11\nMyrmica rubra,12\n"
        "Myrmica rubra,n.d.\nFormica rufa,12.0\n");
    ASSERT_EQ(study.characters.size(), 1u);
    expect_discrete(study.characters[0], "setae", {"11", "12.0"}, {0, kDis, 1},
                    {"read as discrete: \"n.d.\" on line 5 is not a number: if it marks no "
                     "measurement, give --missing n.d., or --continuous setae to read every "
                     "text as missing data",
                     "Myrmica rubra: rows disagree (12, n.d.)"});
  }
  {
    const Study study =
        read_bytes("species,spurs\nLasius niger,\nLasius niger,NA\nMyrmica rubra,?\n");
    ASSERT_EQ(study.characters.size(), 1u);
    expect_continuous(study.characters[0], "spurs", {{}, {}});
  }
  {
    const Study study =
        read_bytes("species,ratio\nLasius niger,1.5\nLasius niger,inf\nMyrmica rubra,nan\n");
    ASSERT_EQ(study.characters.size(), 1u);
    expect_discrete(study.characters[0], "ratio", {"nan"}, {kDis, 0},
                    {"Lasius niger: rows disagree (1.5, inf)"});
  }
}

// The same bytes in blocks of every small size, and through a pipe, give
// the same study: no field, quote, CR LF or byte-order mark is split wrongly
// at a block's edge.
TEST(TableFixtures, AnyBlockSizeAndAPipeReadTheSame) {
  for (const char* name : {"bee_specimens.csv", "ground_beetles.tsv", "snail_shells.csv",
                           "quoted_names.csv", "bom_crlf.csv", "wasp_colours.csv"}) {
    SCOPED_TRACE(name);
    const Study whole = read_fixture(name);
    for (const std::size_t block : {1u, 2u, 3u, 7u, 64u}) {
      EXPECT_TRUE(same_study(read_bytes(file_bytes(kFixtures + "/" + name), {}, block), whole))
          << "block " << block;
    }
    EXPECT_TRUE(same_study(read_piped(file_bytes(kFixtures + "/" + name)), whole));
  }
}

// --- Real data ----------------------------------------------------------------

// penguins.csv from Debian's r-cran-palmerpenguins: 344 penguins, 152 Adelie,
// 124 Gentoo and 68 Chinstrap, NA in the measurements of one Adelie and one
// Gentoo and in the sex of eleven. Adelie lives on three islands (Torgersen
// first in the file), Gentoo on Biscoe, Chinstrap on Dream; every species
// has both sexes.
TEST(TableRealData, PalmerPenguins) {
  const Study study = read_fixture("penguins.csv");
  EXPECT_EQ(study.species, (std::vector<std::string>{"Adelie", "Gentoo", "Chinstrap"}));
  ASSERT_EQ(study.characters.size(), 7u);
  expect_discrete(study.characters[0], "island", {"Biscoe", "Dream"}, {kDis, 0, 1},
                  {"Adelie: rows disagree (Torgersen, Biscoe, Dream)"});
  const std::vector<std::size_t> measured = {151, 123, 68};
  for (std::size_t c = 1; c <= 4; ++c) {
    const datafile::Character& character = study.characters[c];
    SCOPED_TRACE(character.name);
    EXPECT_EQ(character.kind, CharacterKind::continuous);
    for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ(character.continuous.specimens(s), measured[s]);
  }
  const std::vector<std::vector<float>> bill = by_species(study.characters[1]);
  EXPECT_EQ(study.characters[1].name, "bill_length_mm");
  EXPECT_EQ(bill[0].front(), 39.1f);
  EXPECT_EQ(bill[0].back(), 41.5f);
  EXPECT_EQ(bill[1].front(), 46.1f);
  EXPECT_EQ(bill[2].back(), 50.2f);
  expect_discrete(study.characters[5], "sex", {}, {kDis, kDis, kDis},
                  {"Adelie: rows disagree (male, female)", "Gentoo: rows disagree (female, male)",
                   "Chinstrap: rows disagree (female, male)"});
  EXPECT_EQ(study.characters[6].name, "year");
  EXPECT_EQ(study.characters[6].continuous.specimens(2), 68u);
  EXPECT_TRUE(study.warnings.empty());
}

// The first four penguins of each species as a spreadsheet in a locale with
// the decimal comma exports them: tab-separated, "39,1"; the first Adelie
// without measurements (NA).
TEST(TableRealData, DecimalCommasInATabSeparatedExport) {
  const Study study = read_fixture("penguins_decimal_comma.tsv");
  EXPECT_EQ(study.species, (std::vector<std::string>{"Adelie", "Gentoo", "Chinstrap"}));
  ASSERT_EQ(study.characters.size(), 3u);
  expect_continuous(
      study.characters[0], "bill length (mm)",
      {{39.1f, 39.5f, 40.3f}, {46.1f, 50.0f, 48.7f, 50.0f}, {46.5f, 50.0f, 51.3f, 45.4f}});
  expect_continuous(
      study.characters[1], "bill depth (mm)",
      {{18.7f, 17.4f, 18.0f}, {13.2f, 16.3f, 14.1f, 15.2f}, {17.9f, 19.5f, 19.2f, 18.7f}});
  expect_continuous(study.characters[2], "body mass (g)",
                    {{3750, 3800, 3250}, {4500, 5700, 4450, 5700}, {3500, 3900, 3650, 3525}});
}

// Every way of reading gives the same study, on real data too.
TEST(TableRealData, EveryWayOfReadingAgrees) {
  for (const char* name : {"penguins.csv", "penguins_decimal_comma.tsv", "quoted_names.csv",
                           "bom_crlf.csv", "wasp_colours.csv"}) {
    SCOPED_TRACE(name);
    const std::string bytes = file_bytes(kFixtures + "/" + name);
    const Outcome first = read_outcome(bytes, {}, ScanTuning{});
    for (const ScanTuning& tuning : every_way()) {
      EXPECT_TRUE(same_outcome(read_outcome(bytes, {}, tuning), first));
    }
  }
}

// TableOptions::jobs through read_table: 0 (one thread for each processor)
// and 4 give the study of 1, on a table of several pieces of 64 KiB, with a
// text that makes a column discrete in the middle and missing cells.
TEST(TableWays, JobsOfTheOptionsGiveTheSameStudy) {
  std::string table = "species,length,width,colour\n";
  test_support::SeededRandom random(3);
  for (int row = 0; row < 20'000; ++row) {
    table += "Andrena species " + std::to_string(row / 50) + "," +
             std::to_string(100 + random.below(900)) + "." + std::to_string(random.below(10)) +
             (row == 12'345           ? ",n.d."
              : random.below(40) == 0 ? ",NA"
                                      : ",3") +
             "," + (random.below(2) == 0 ? "red" : "black") + "\n";
  }
  ASSERT_GT(table.size(), std::size_t{4} * datafile::table::kPieceBytes);
  const auto read_with = [&table](std::int32_t jobs) {
    TableOptions options;
    options.jobs = jobs;
    TableBytes bytes(table, true);
    return datafile::read_table(bytes.input, options);
  };
  const Study one = read_with(1);
  ASSERT_EQ(one.species.size(), 400u);
  EXPECT_EQ(one.characters[0].kind, CharacterKind::continuous);
  EXPECT_EQ(one.characters[1].kind, CharacterKind::discrete);
  EXPECT_TRUE(same_study(read_with(0), one));
  EXPECT_TRUE(same_study(read_with(4), one));
}

// --- Cells -----------------------------------------------------------------

TEST(TableCells, WhatIsAMeasurement) {
  struct Case {
    const char* text;
    bool decimal_comma;
    std::optional<float> value;
  };
  const Case cases[] = {
      {"17.43", false, 17.43f},
      {"+1.5", false, 1.5f},
      {"-0.25", false, -0.25f},
      {"12", false, 12.0f},
      {".5", false, 0.5f},
      {"5.", false, 5.0f},
      {"1e3", false, 1000.0f},
      {"2.5E-2", false, 0.025f},
      {"1,5", true, 1.5f},
      {"1.5", true, 1.5f},  // a point is still a decimal mark beside the comma
      {"2,1E1", true, 21.0f},
      {"0.1", false, 0.1f},
      {"16777217", false, 16777216.0f},  // halfway between two floats: to even
      {"16777219", false, 16777220.0f},
      {"3.4028235e38", false, FLT_MAX},
      {"1.401298464e-45", false, 1.401298464e-45f},
      {"1e-50", false, 0.0f},  // below the least float: zero, as the dialogue reads it
      {"1,5", false, std::nullopt},
      {"3.4028236e38", false, std::nullopt},  // rounds beyond the largest float
      {"1e39", false, std::nullopt},
      {"inf", false, std::nullopt},
      {"-infinity", false, std::nullopt},
      {"nan", false, std::nullopt},
      {"0x1p3", false, std::nullopt},
      {"1.2.3", false, std::nullopt},
      {"1,2,3", true, std::nullopt},
      {"1.234,5", true, std::nullopt},
      {"--1", false, std::nullopt},
      {"+-1", false, std::nullopt},
      {"1e", false, std::nullopt},
      {"1e+", false, std::nullopt},
      {".", false, std::nullopt},
      {"-", false, std::nullopt},
      {"", false, std::nullopt},
      {"1 000", false, std::nullopt},
      {"12mm", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<float> value = datafile::table::read_measurement(c.text, c.decimal_comma);
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*value), std::bit_cast<std::uint32_t>(*c.value));
    }
  }
  EXPECT_TRUE(std::signbit(*datafile::table::read_measurement("-1e-50", false)));
}

TEST(TableCells, MissingAndTrimming) {
  using datafile::table::is_missing;
  using datafile::table::trim_blanks;
  EXPECT_TRUE(is_missing(""));
  EXPECT_TRUE(is_missing("?"));
  EXPECT_TRUE(is_missing("NA"));
  EXPECT_FALSE(is_missing("na"));
  EXPECT_FALSE(is_missing("-"));
  EXPECT_EQ(trim_blanks(" \t Apis mellifera\t "), "Apis mellifera");
  EXPECT_EQ(trim_blanks(" \t "), "");
}

// Spaces around cells go, quoted or not; "?" and "NA" leave a specimen
// out of a continuous character as an empty cell does.
TEST(TableCells, BlanksAndMissingMarksInATable) {
  const Study study =
      read_bytes("species , length\n  Apis ,\" 1.5 \"\nApis,?\n\"Apis\", NA \nApis, 2 \n");
  EXPECT_EQ(study.species, (std::vector<std::string>{"Apis"}));
  ASSERT_EQ(study.characters.size(), 1u);
  expect_continuous(study.characters[0], "length", {{1.5f, 2.0f}});
}

TEST(TableCells, DelimiterFromTheHeaderLine) {
  struct Case {
    const char* table;
    std::size_t characters;
  };
  const Case cases[] = {
      {"species,a,b\nX,1,2\n", 2},     {"species;a;b\nX;1;2\n", 2}, {"species\ta\tb\nX\t1\t2\n", 2},
      {"\"species;x\",a\nX,1\n", 1},    // inside quotes nothing counts
      {"species;a,b\nX;1\n", 1},        // a tie: ';' before ','
      {"species\ta;b\nX\t1\n", 1},      // a tie: tab before ';'
      {"\n\nspecies;a;b\nX;1;2\n", 2},  // from the first line that is not blank
      {"species,a b;c;d\nX;1;2\n", 2},  // ',' once, ';' twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(read_bytes(c.table).characters.size(), c.characters);
  }
}

// --- Columns chosen ----------------------------------------------------------

TableOptions columns(std::string species, std::vector<std::string> skip = {},
                     std::vector<std::string> only = {}) {
  TableOptions options;
  options.species_column = std::move(species);
  options.skip = std::move(skip);
  options.only = std::move(only);
  return options;
}

// A header on line 3 whose fourth cell is "3": a choice names a header cell
// first, a column number only when no cell has that name.
const std::string kChoiceTable =
    "\n\ncode,species,wing,3,colour\nA1,Apis,1.5,2,red\nB1,Bombus,2.5,3,blue\n";

TEST(TableColumns, ChosenByNameOrNumber) {
  const std::vector<std::string> codes = {"A1", "B1"};
  const std::vector<std::string> names = {"Apis", "Bombus"};
  const struct {
    TableOptions options;
    std::vector<std::string> species;
    std::vector<std::string> characters;
  } cases[] = {
      {columns(""), codes, {"species", "wing", "3", "colour"}},
      {columns("species"), names, {"code", "wing", "3", "colour"}},
      {columns(" 2 "), names, {"code", "wing", "3", "colour"}},
      {columns("wing"), {"1.5", "2.5"}, {"code", "species", "3", "colour"}},
      {columns("species", {"code", "colour"}), names, {"wing", "3"}},
      {columns("species", {"species", "1"}), names, {"wing", "3", "colour"}},
      {columns("species", {}, {"3"}), names, {"3"}},
      {columns("species", {}, {"5", "wing"}), names, {"wing", "colour"}},
      {columns("species", {"wing"}, {"wing", "colour"}), names, {"colour"}},
  };
  for (const auto& c : cases) {
    const Study study = read_bytes(kChoiceTable, c.options);
    EXPECT_EQ(study.species, c.species);
    std::vector<std::string> characters;
    for (const datafile::Character& character : study.characters)
      characters.push_back(character.name);
    EXPECT_EQ(characters, c.characters);
  }
  const Study study = read_bytes(kChoiceTable, columns("species", {}, {"3"}));
  expect_discrete(study.characters[0], "3", {"2", "3"}, {0, 1});
}

TEST(TableColumns, ChoicesTheHeaderCannotMeet) {
  const struct {
    TableOptions options;
    std::string message;
  } cases[] = {
      {columns("taxon"),
       "no column \"taxon\" in the header: the header has \"code\", \"species\", \"wing\", "
       "\"3\", \"colour\""},
      // A slip of letter case or of a letter: the nearest column is named.
      {columns("Species"),
       "no column \"Species\" in the header: did you mean \"species\"? The header has "
       "\"code\", \"species\", \"wing\", \"3\", \"colour\""},
      {columns("", {"wnig"}),
       "no column \"wnig\" in the header: did you mean \"wing\"? The header has \"code\", "
       "\"species\", \"wing\", \"3\", \"colour\""},
      {columns("", {"6"}), "no column 6 in the header: it has 5 columns"},
      {columns("", {}, {"0"}), "no column 0 in the header: it has 5 columns"},
      {columns("", {"wing", "-1"}),
       "no column \"-1\" in the header: the header has \"code\", \"species\", \"wing\", "
       "\"3\", \"colour\""},
      {columns("species", {}, {"species"}),
       "the column \"species\" names the species: it cannot be weighed as well"},
      {columns("species", {"code", "wing", "3", "colour"}),
       "no character to weigh: the columns chosen leave none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      read_bytes(kChoiceTable, c.options);
      ADD_FAILURE() << "no fault";
    } catch (const DataFileError& error) {
      EXPECT_EQ(error.line(), 3);
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  try {
    read_bytes(kChoiceTable + ",,,,\nC1,,1,2,red\n", columns("species"));
    ADD_FAILURE() << "no fault";
  } catch (const DataFileError& error) {
    EXPECT_EQ(error.line(), 7);
    EXPECT_EQ(std::string(error.what()),
              "a row without a species name: its cell in the column \"species\" is empty");
  }
}

// --- Notes and warnings -------------------------------------------------------

// With a tab delimiter a decimal comma is read; a column whose cells are
// mostly numbers but which one text makes discrete says which cell it was.
// Forced continuous, that text is missing data, with a warning.
TEST(TableNotes, ANumericLookingColumnReadAsDiscrete) {
  const std::string table = "species\tlength\nApis\t9,5\nApis\t9,7\nBombus\t9,7a\nBombus\t10,1\n";
  const Study study = read_bytes(table);
  expect_discrete(study.characters[0], "length", {}, {kDis, kDis},
                  {"read as discrete: \"9,7a\" on line 4 is not a number: give --continuous "
                   "length to read every text as missing data",
                   "Apis: rows disagree (9,5, 9,7)", "Bombus: rows disagree (9,7a, 10,1)"});
  EXPECT_TRUE(study.warnings.empty());
  const Study as_continuous = read_bytes(table, forced(CharacterKind::continuous));
  expect_continuous(as_continuous.characters[0], "length", {{9.5f, 9.7f}, {10.1f}});
  expect_warnings(as_continuous,
                  {{4, "\"9,7a\" in the column \"length\" is not a number: read as missing data"}});
}

// One warning a forced-continuous column, at its first text, and the
// warnings in the order of the file.
TEST(TableNotes, WarningsOfForcedContinuousColumnsInFileOrder) {
  const Study study = read_bytes("species,a,b\nApis,1,y\nApis,x,2\nBombus,3,z\nBombus,4,5\n",
                                 forced(CharacterKind::continuous));
  expect_continuous(study.characters[0], "a", {{1.0f}, {3.0f, 4.0f}});
  expect_continuous(study.characters[1], "b", {{2.0f}, {5.0f}});
  expect_warnings(study, {{2,
                           "\"y\" in the column \"b\" is not a number: read as missing data, "
                           "and so are 1 more cell of the column"},
                          {3, "\"x\" in the column \"a\" is not a number: read as missing data"}});
}

// Spellings of one name that differ only in normal form, letter case or
// blanks around it stay apart, with one warning for each further spelling,
// whatever its number of rows.
TEST(TableNotes, SpellingsThatDifferOnlyInFormCaseOrBlanks) {
  const std::string nfc =
      "A\xc3\xab"
      "des";  // U+00EB
  const std::string nfd =
      "Ae\xcc\x88"
      "des";                            // e and U+0308
  const std::string nbsp = "\xc2\xa0";  // a no-break space
  const auto kept = [](std::string a, std::string b) {
    return "species \"" + a + "\" and \"" + b + "\" (line 2) differ only in ";
  };
  const struct {
    std::string names;  // the first cells of the rows, from line 2
    std::vector<std::string> species;
    std::vector<Warning> warnings;
  } cases[] = {
      {"Apis\napis\nApis\napis\n",
       {"Apis", "apis"},
       {{3, kept("apis", "Apis") + "letter case: they are kept apart as two species"}}},
      {nfc + "\n" + nfd + "\n",
       {nfc, nfd},
       {{3, kept(nfd, nfc) + "Unicode normal form: they are kept apart as two species"}}},
      {"Apis" + nbsp + "\nApis\n",
       {"Apis" + nbsp, "Apis"},
       {{3, kept("Apis", "Apis" + nbsp) +
                "blanks around the name: they are kept apart as two species"}}},
      {"APIS\nBombus\napis" + nbsp + "\n",
       {"APIS", "Bombus", "apis" + nbsp},
       {{4, kept("apis" + nbsp, "APIS") +
                "letter case and blanks around the name: they are kept apart as two species"}}},
      {"Apis\napis\nAPIS\n",
       {"Apis", "apis", "APIS"},
       {{3, kept("apis", "Apis") + "letter case: they are kept apart as two species"},
        {4, kept("APIS", "Apis") + "letter case: they are kept apart as two species"}}},
      {"\xff Apis\n\xff apis\nApis mellifera\nApis\n",
       {"\xff Apis", "\xff apis", "Apis mellifera", "Apis"},
       {}},  // not UTF-8: bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    std::string table = "species,n\n";
    for (std::size_t at = 0, end; (end = c.names.find('\n', at)) != std::string::npos; at = end + 1)
      table += c.names.substr(at, end - at) + ",1\n";
    const Study study = read_bytes(table);
    EXPECT_EQ(study.species, c.species);
    expect_warnings(study, c.warnings);
  }
}

// --- Ways of reading ------------------------------------------------------------

// The key of an ASCII name without utf8proc is the key utf8proc gives: every
// ASCII byte but NUL alone, and random names of them.
TEST(TableWays, AsciiSpellingKeysAgreeWithUtf8proc) {
  using datafile::table::spelling_key;
  using datafile::table::spelling_key_by_utf8proc;
  EXPECT_EQ(spelling_key(" \tApis MELLIFERA\v\r"), "apis mellifera");
  for (int c = 1; c < 128; ++c) {
    std::string name = "a";
    name += static_cast<char>(c);
    name += 'Z';
    EXPECT_EQ(spelling_key(name), spelling_key_by_utf8proc(name)) << c;
    EXPECT_EQ(spelling_key(name.substr(1)), spelling_key_by_utf8proc(name.substr(1))) << c;
  }
  test_support::SeededRandom random(11);
  for (int i = 0; i < 20'000; ++i) {
    std::string name(1 + random.below(12), ' ');
    for (char& c : name) c = static_cast<char>(1 + random.below(127));
    ASSERT_EQ(spelling_key(name), spelling_key_by_utf8proc(name)) << name;
  }
}

// The plain decimals read in one pass against the full rule (from_chars),
// bit for bit, over every text of up to 5 digits with 2 decimals and over
// random texts of up to 11 digits, signs and marks; the one-pass reading
// must take every such text of at most 7 digits, or it would buy nothing.
TEST(TableWays, PlainDecimalsAgreeWithTheFullRule) {
  const auto agree = [](const std::string& text, bool comma, bool must_be_plain) {
    const std::optional<float> plain = datafile::table::read_plain_measurement(text, comma);
    const std::optional<float> full = datafile::table::read_measurement(text, comma);
    if (must_be_plain) {
      EXPECT_TRUE(plain.has_value()) << text;
    }
    if (!plain) return;
    ASSERT_TRUE(full.has_value()) << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*plain), std::bit_cast<std::uint32_t>(*full)) << text;
  };
  for (int hundredths = 0; hundredths < 10'000'000; hundredths += 7) {
    const std::string text = std::to_string(hundredths / 100) + "." +
                             std::to_string(hundredths / 10 % 10) + std::to_string(hundredths % 10);
    agree(text, false, true);
  }
  test_support::SeededRandom random(20261221);
  for (int i = 0; i < 200'000; ++i) {
    const bool comma = random.below(2) == 0;
    const std::uint32_t digits = 1 + random.below(11);
    const std::uint32_t point = random.below(digits + 2);  // digits + 1: none
    std::string text = random.below(3) == 0 ? "-" : random.below(8) == 0 ? "+" : "";
    for (std::uint32_t d = 0; d < digits; ++d) {
      if (d == point) text += comma && random.below(2) == 0 ? ',' : '.';
      text += static_cast<char>('0' + random.below(10));
    }
    if (point == digits) text += '.';
    agree(text, comma, digits <= 7);
  }
}

// A species' rows that follow each other are filled by a shortcut; rows of
// species interleaved by the general way: the same rows give the same
// measurements, missing cells left out.
TEST(TableWays, GroupedAndInterleavedRowsGiveTheSameMeasurements) {
  const Study grouped =
      read_bytes("species,a,b\nApis,1,x\nApis,2,\nBombus,,3\nBombus,4,5\nBombus,6,?\nVespa,7,8\n",
                 forced(CharacterKind::continuous));
  const Study interleaved =
      read_bytes("species,a,b\nApis,1,x\nBombus,,3\nApis,2,\nVespa,7,8\nBombus,4,5\nBombus,6,?\n",
                 forced(CharacterKind::continuous));
  for (const Study* study : {&grouped, &interleaved}) {
    EXPECT_EQ(study->species, (std::vector<std::string>{"Apis", "Bombus", "Vespa"}));
    expect_continuous(study->characters[0], "a", {{1.0f, 2.0f}, {4.0f, 6.0f}, {7.0f}});
    expect_continuous(study->characters[1], "b", {{}, {3.0f, 5.0f}, {8.0f}});
  }
}

// A random table of the cells that matter to the split: numbers, blanks
// around them, missing marks, texts, decimal commas, quoted cells with
// delimiters and line breaks, empty rows and species, CR LF and lone CR, a
// row of the wrong length now and then.
std::string random_table(test_support::SeededRandom& random) {
  static const char* const kDelimiters[] = {",", ";", "\t"};
  const std::string delimiter = kDelimiters[random.below(3)];
  static const char* const kEnds[] = {"\n", "\r\n", "\r"};
  const std::string end = kEnds[random.below(3)];
  static const char* const kCells[] = {"12",        "3.5",   " 7 ",     "",           "NA",
                                       "?",         "x y",   "1,5",     "-0.25",      "1e3",
                                       "9,7a",      "\"4\"", "\"a,b\"", "\"l1\nl2\"", "\"q\"\"q\"",
                                       " \" s \" ", "\t8",   "8 ",      "1 2"};
  static const char* const kSpecies[] = {"Apis", "Bombus", " Vespa ", "apis", "", "\"Osmia\""};
  const std::uint32_t columns = 2 + random.below(4);
  std::string table = "species";
  for (std::uint32_t c = 1; c < columns; ++c) table += delimiter + "c" + std::to_string(c);
  table += end;
  const std::uint32_t rows = 1 + random.below(12);
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (random.below(10) == 0) table += random.below(2) == 0 ? end : "  " + end;
    const std::uint32_t fields = random.below(25) == 0 ? columns + 1 : columns;
    table += random.below(30) == 0 ? "" : kSpecies[random.below(5)];
    if (random.below(20) == 0) table += kSpecies[5];
    for (std::uint32_t c = 1; c < fields; ++c) {
      table += delimiter;
      table += random.below(6) < 3 ? kCells[random.below(3)] : kCells[random.below(19)];
    }
    table += end;
  }
  return table;
}

// Lines split directly and lines split by libcsv give the same study, the
// same warnings and the same faults with the same lines, and so do small
// blocks and small pieces on three threads, on every kind option.
TEST(TableWays, DirectSplitLibcsvAndThreadsAgree) {
  test_support::SeededRandom random(7);
  const std::optional<CharacterKind> kinds[] = {std::nullopt, CharacterKind::discrete,
                                                CharacterKind::continuous};
  int faults = 0;
  for (int i = 0; i < 600; ++i) {
    const std::string table = random_table(random);
    TableOptions options;
    options.forced_kind = kinds[i % 3];
    ScanTuning by_libcsv;
    by_libcsv.split_directly = false;
    const Outcome reference = read_outcome(table, options, by_libcsv);
    faults += reference.failed ? 1 : 0;
    for (const ScanTuning& tuning : every_way()) {
      const Outcome outcome = read_outcome(table, options, tuning);
      ASSERT_TRUE(same_outcome(outcome, reference))
          << "table " << i << ": " << table << "\n"
          << reference.message << " / " << outcome.message;
    }
  }
  EXPECT_GT(faults, 30);  // the faults are compared too, not only studies
  EXPECT_LT(faults, 500);
}

// --- Faults -------------------------------------------------------------------

struct Fault {
  std::string table;
  std::int64_t line;
  std::string message;
};

constexpr const char* kMisplacedQuote =
    "a misplaced quote: a field that holds quotes must be quoted whole, its quotes doubled";

void expect_fault(const Fault& fault, TableOptions options = {}) {
  try {
    read_bytes(fault.table, options);
    ADD_FAILURE() << "no fault";
  } catch (const DataFileError& error) {
    EXPECT_EQ(error.line(), fault.line);
    EXPECT_EQ(std::string(error.what()), fault.message);
  }
}

TEST(TableFaults, EachWithItsLine) {
  const Fault faults[] = {
      {"", 1, "the file is empty"},
      {"\xef\xbb\xbf", 1, "the file is empty"},
      {"\n \n\t\n", 1, "no header: the file holds only blank lines"},
      {"species,wing length\n", 1, "a header and no rows below it"},
      {"species,wing length\n,,\n\n", 1, "a header and no rows below it"},
      {"species\nApis\n", 1, "no character: the header names the species column only"},
      {"species,a,b\nApis,1,2\nBombus,1\n", 3, "2 fields where the header has 3"},
      {"species,a\nApis,1,2,3\n", 2, "4 fields where the header has 2"},
      {"species,a\nApis\n", 2, "1 field where the header has 2"},
      {"species,a\r\nApis,1\r\nBombus\r\n", 3, "1 field where the header has 2"},
      {"species,a\rApis,1\rBombus\r", 3, "1 field where the header has 2"},
      {"species,a\n\"Apis\nmellifera\",1\nBombus\n", 4, "1 field where the header has 2"},
      {"species,a\n\"Apis\nmellifera\"\n", 2, "1 field where the header has 2"},
      {"species,a\n\nApis,1\n\n,5\n", 5, "a row without a species name: its first cell is empty"},
      {"species,a\nApis,1\n,\"5\"\n", 3, "a row without a species name: its first cell is empty"},
      // Told at the first cell with text, before the quote left open after it.
      {"species,a,b\nApis,1,2\n ,5,\"x\n", 3,
       "a row without a species name: its first cell is empty"},
      {"species,a\nA\"pis,1\n", 2, kMisplacedQuote},
      {"species,a\n\"Apis\"x,1\n", 2, kMisplacedQuote},
      {"species,a\nApis,1\n\"Bombus,2\nVespa,3\n", 3, "a quoted field is not closed"},
      {"species,a\nApis,1\nBombus,\"2\0\"\n"s, 3, "the file is not text: it holds a NUL byte"},
      {"species,a\nApis,1\0\n"s, 2, "the file is not text: it holds a NUL byte"},
      {"\xff\xfes\0p\0"s, 1, "the file is UTF-16 text: save the table as UTF-8 CSV"},
      {"species,a\nApis,\"" + std::string(std::size_t{2} << 20, 'x') + "\"\n", 2,
       "a field longer than 1 MiB (is a quote left open?)"},
      {"species,a\n\nApis,\"\n" + std::string(std::size_t{2} << 20, 'x'), 3,
       "a field longer than 1 MiB (is a quote left open?)"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.table.substr(0, 60));
    expect_fault(fault);
  }
}

// A header of exactly the most columns is read; one more is refused.
TEST(TableFaults, ColumnLimit) {
  std::string header = "species";
  std::string row = "Apis";
  for (std::size_t c = 1; c < datafile::table::kMaxColumns; ++c) {
    header += ",c" + std::to_string(c);
    row += ",1";
  }
  const Study study = read_bytes(header + "\n" + row + "\n");
  EXPECT_EQ(study.characters.size(), datafile::table::kMaxColumns - 1);
  EXPECT_EQ(study.characters.back().name, "c65535");
  expect_fault({header + ",one too many\n" + row + ",1\n", 1, "more than 65536 columns"});
}

// --- Columns whose texts must be read again --------------------------------

// 300 species of two rows each, with measurements written with a trailing
// zero ("1.50"), then a cell that is no measurement: the column is discrete,
// and its states are the texts as written, which only a second reading can
// give once the 256th distinct text has been dropped.
std::string late_text_table() {
  std::string table = "species,shell height\n";
  for (int s = 1; s <= 300; ++s) {
    const std::string row = "Species " + std::to_string(s) + "," + std::to_string(s) + ".50\n";
    table += row + row;
  }
  return table + "Zonitoides nitidus,n.d.\n";
}

TEST(TableSecondReading, ALateTextInAFileIsReadAgain) {
  const Study study = read_bytes(late_text_table());
  ASSERT_EQ(study.species.size(), 301u);
  ASSERT_EQ(study.characters.size(), 1u);
  std::vector<std::string> states;
  std::vector<std::int32_t> state_of;
  for (int s = 1; s <= 300; ++s) {
    states.push_back(std::to_string(s) + ".50");
    state_of.push_back(s - 1);
  }
  states.push_back("n.d.");
  state_of.push_back(300);
  expect_discrete(study.characters[0], "shell height", states, state_of,
                  {"read as discrete: \"n.d.\" on line 602 is not a number: if it marks no "
                   "measurement, give --missing n.d., or --continuous 'shell height' to read "
                   "every text as missing data"});
}

TEST(TableSecondReading, ALateTextOnAPipeLeavesTheCharacterUnreadable) {
  const std::string table = late_text_table();
  ASSERT_LT(table.size(), 65536u);
  const Study study = read_piped(table);
  ASSERT_EQ(study.characters.size(), 1u);
  const std::string& reason = study.characters[0].unreadable;
  EXPECT_NE(reason.find("line 602: \"n.d.\" is not a number"), std::string::npos) << reason;
  EXPECT_NE(reason.find("cannot be read again"), std::string::npos) << reason;
}

// One row per species: the numbers are states however many there are, and
// no second reading is needed, so a pipe does as well as a file.
TEST(TableSecondReading, ManyNumericStatesOfOneRowSpeciesNeedNoSecondReading) {
  std::string table = "species,length\n";
  std::vector<std::string> states;
  for (int s = 0; s < 1000; ++s) {
    states.push_back(std::to_string(s) + ".0");
    table += "Species " + std::to_string(s) + "," + states.back() + "\n";
  }
  ASSERT_LT(table.size(), 65536u);
  const Study study = read_piped(table);
  const std::size_t species = study.species.size();
  ASSERT_EQ(species, 1000u);
  std::vector<std::int32_t> state_of(species);
  for (std::size_t s = 0; s < species; ++s) state_of[s] = static_cast<std::int32_t>(s);
  expect_discrete(study.characters[0], "length", states, state_of);
}

// --- Hostile files --------------------------------------------------------------

// A pipe fed by a thread: `head`, then `piece` `times` times, then `tail`;
// the thread stops when the reader closes its end.
// A table made as it is read, never held whole: a head, `times` pieces and
// a tail, as a pipe would bring them.
class GeneratedSource final : public datafile::ByteSource {
 public:
  GeneratedSource(std::string head, std::string piece, std::uint64_t times, std::string tail)
      : head_(std::move(head)), tail_(std::move(tail)), piece_(piece.size()) {
    while (block_.size() < 65536 + piece_) block_ += piece;
    pieces_end_ = head_.size() + times * piece_;
  }
  std::size_t read(char* buffer, std::size_t capacity) override {
    std::size_t n = 0;
    if (at_ < head_.size()) {
      n = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, head_.size() - at_));
      std::memcpy(buffer, head_.data() + at_, n);
    } else if (at_ < pieces_end_) {
      const auto phase = static_cast<std::size_t>((at_ - head_.size()) % piece_);
      n = static_cast<std::size_t>(
          std::min<std::uint64_t>({capacity, pieces_end_ - at_, block_.size() - phase}));
      std::memcpy(buffer, block_.data() + phase, n);
    } else if (at_ - pieces_end_ < tail_.size()) {
      const auto from = static_cast<std::size_t>(at_ - pieces_end_);
      n = std::min(capacity, tail_.size() - from);
      std::memcpy(buffer, tail_.data() + from, n);
    }
    at_ += n;
    return n;
  }

 private:
  std::string head_, tail_, block_;
  std::size_t piece_;
  std::uint64_t pieces_end_ = 0, at_ = 0;
};

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// AddressSanitizer keeps freed memory in quarantine, so the peak of a build
// with it says nothing of the reader's own memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakIsTheReaders = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPeakIsTheReaders = false;
#else
constexpr bool kPeakIsTheReaders = true;
#endif
#else
constexpr bool kPeakIsTheReaders = true;
#endif

TEST(TableHostile, GigabyteLinesAndAMillionColumnsAreRefusedEarly) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  const struct {
    const char* what;
    std::string head;
    std::string piece;
    std::uint64_t times;
    std::int64_t line;
    const char* message;
  } cases[] = {
      {"one field of 1 GiB", "species,a\nApis,", "xxxxxxxx", kGiB / 8, 2, "longer than 1 MiB"},
      {"a header of 1 GiB of fields", "species", ",wing", kGiB / 5, 1, "more than 65536 columns"},
      {"a row of 1 GiB of empty fields", "species,a\nApis", ",,,,,,,,", kGiB / 8, 2,
       "longer than 16 MiB"},
      {"a header of a million columns", "species", ",c", 1'000'000, 1, "more than 65536 columns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = peak_kib();
    GeneratedSource generated(c.head, c.piece, c.times, "\nApis,1\n");
    try {
      datafile::DataInput input(generated, "generated.csv");
      datafile::read_table(input, {});
      ADD_FAILURE() << "no fault";
    } catch (const DataFileError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    if (kPeakIsTheReaders) {
      EXPECT_LT(peak_kib() - before, 64 * 1024) << "KiB more at the peak";
    }
  }
}

// Below the check of UTF-8 that read_table makes first (encoding.h), names
// are bytes: invalid UTF-8 passes through the scanner as it stands.
TEST(TableHostile, InvalidUtf8NamesPassThrough) {
  const Study study =
      read_bytes("species,\xff\xfe colour\n\xc3\x28 bad,red\n\xe2\x82 worse,\x80\n");
  EXPECT_EQ(study.species, (std::vector<std::string>{"\xc3\x28 bad", "\xe2\x82 worse"}));
  ASSERT_EQ(study.characters.size(), 1u);
  expect_discrete(study.characters[0], "\xff\xfe colour", {"red", "\x80"}, {0, 1});
}

// The names of the benchmark of crafted species names all have one hash
// under libstdc++'s std::hash, so that the benchmark keeps its teeth; the
// reader, whose hash is keyed per run, tells every one apart.
TEST(TableHostile, NamesCraftedToCollideUnderStdHash) {
  const std::vector<std::string> names = test_support::colliding_names(5000);
  std::string table = "species,setae\n";
  for (const std::string& name : names) table += name + ",1\n" + name + ",2\n";
  const Study study = read_bytes(table);
  EXPECT_EQ(study.species, names);
  ASSERT_EQ(study.characters.size(), 1u);
  EXPECT_EQ(by_species(study.characters[0]),
            std::vector<std::vector<float>>(names.size(), {1.0f, 2.0f}));
#if defined(__GLIBCXX__) && UINTPTR_MAX == UINT64_MAX
  const std::size_t hash = std::hash<std::string_view>{}(names.front());
  for (const std::string& name : names) {
    ASSERT_EQ(name.size(), 16u);
    ASSERT_EQ(std::hash<std::string_view>{}(name), hash) << name;
  }
#else
  GTEST_SKIP() << "the names are made for libstdc++'s hash of 64 bits";
#endif
}

TEST(TableHostile, AMillionSpeciesOfOneSpecimenEach) {
  constexpr int kSpecies = 1'000'000;
  std::string table = "species,setae\n";
  for (int s = 0; s < kSpecies; ++s)
    table += "sp" + std::to_string(s) + "," + std::to_string(s % 7) + "\n";
  const long before = peak_kib();
  const Study study = read_bytes(table);
  const long used = peak_kib() - before;
  ASSERT_EQ(study.species.size(), std::size_t{kSpecies});
  EXPECT_EQ(study.species.back(), "sp999999");
  ASSERT_EQ(study.characters.size(), 1u);
  const datafile::Character& setae = study.characters[0];
  EXPECT_EQ(setae.kind, CharacterKind::discrete);
  EXPECT_EQ(setae.discrete.states, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(setae.discrete.state_of[999'999], 999'999 % 7);
  // The names (32 bytes each in the study), their index and a few bytes a
  // row: well under 256 MiB.
  if (kPeakIsTheReaders) {
    EXPECT_LT(used, 256 * 1024) << "KiB more at the peak";
  }
}

}  // namespace
}  // namespace taxweight
