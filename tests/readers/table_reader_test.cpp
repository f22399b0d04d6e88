// The table reader: specimen and species tables as spreadsheets export
// them, their kinds, missing data and disagreeing rows, every fault with its
// line, and hostile files in bounded time and memory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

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
#include "readers/table/header_words.h"
#include "readers/table/names.h"
#include "readers/table/scan.h"
#include "readers/table/table_reader.h"
#include "study/data_file_error.h"
#include "tests/readers/table_inputs.h"
#include "tests/support/seeded_random.h"
#include "weigh/weigh.h"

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
// directly, libcsv alone, small blocks, small pieces on three threads, and
// every row's species sought in the index without the shortcuts.
std::vector<ScanTuning> every_way() {
  ScanTuning direct;
  ScanTuning by_libcsv;
  by_libcsv.split_directly = false;
  ScanTuning small_blocks;
  small_blocks.block_bytes = 7;
  ScanTuning threads;
  threads.jobs = 3;
  threads.piece_bytes = 16;
  ScanTuning plain_names;
  plain_names.name_shortcuts = false;
  plain_names.piece_bytes = 24;
  return {direct, by_libcsv, small_blocks, threads, plain_names};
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

// One row per species: texts and whole-number counts are states, as in a
// character matrix kept in a spreadsheet; a column of decimal measurements
// is not made into states, and the table is told that it needs specimens.
TEST(TableFixtures, OneRowPerSpeciesTabSeparatedKeepsStatesAndRefusesMeasurements) {
  const Study study = read_fixture("ground_beetles.tsv");
  EXPECT_EQ(study.species,
            (std::vector<std::string>{"Carabus auratus", "Carabus nemoralis",
                                      "Cicindela campestris", "Pterostichus niger"}));
  ASSERT_EQ(study.characters.size(), 3u);
  expect_discrete(study.characters[0], "elytra colour", {"green", "bronze", "black"}, {0, 1, 0, 2});
  expect_discrete(study.characters[1], "antennal segments", {"11", "10"}, {0, 0, kOut, 1});
  EXPECT_EQ(study.characters[2].name, "pronotum length (mm)");
  EXPECT_EQ(
      study.characters[2].unreadable,
      "measurements, one row a species: not weighed (give a row for each specimen to weigh "
      "it as continuous, or --discrete 'pronotum length (mm)' to take each value as a state)");
  expect_warnings(
      study, {{1, "every species has one row: measured characters need one row per specimen"}});
  // As the note says, --discrete makes its values states.
  TableOptions as_states;
  as_states.discrete_columns = {"4"};
  expect_discrete(read_fixture("ground_beetles.tsv", as_states).characters[2],
                  "pronotum length (mm)", {"2.5", "2.1", "1.8"}, {0, 1, 2, 0});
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
  expect_warnings(
      study, {{1, "every species has one row: measured characters need one row per specimen"},
              {2,
               "\"green\" in the column \"elytra colour\" is not a number: read as missing data, "
               "and so are 3 more cells of the column"}});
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

// same_cell, which compares species names eight bytes at a time, says what
// == says: for names of every length to 40, the same, one byte changed
// anywhere (the last among them), one byte shorter or longer.
TEST(TableCells, SameCellIsEquality) {
  const std::string base = "Andrena species 12 Andrena species 34 Apis";
  int differing = 0;
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string a = base.substr(0, n);
    std::vector<std::string> others = {a, base.substr(0, n + 1)};
    if (n > 0) others.push_back(a.substr(0, n - 1));
    for (std::size_t i = 0; i < n; ++i) {
      std::string changed = a;
      changed[i] = static_cast<char>(changed[i] ^ 1);
      others.push_back(changed);
    }
    for (const std::string& b : others) {
      SCOPED_TRACE(a + " / " + b);
      EXPECT_EQ(datafile::table::same_cell(a, b), a == b);
      differing += a != b ? 1 : 0;
    }
  }
  EXPECT_GT(differing, 800);
}

// Bytes in memory that tell a size of their own: the room the reading
// reserves comes from it, the study must not.
class HintedSource final : public datafile::ByteSource {
 public:
  HintedSource(std::string_view bytes, std::uint64_t hint) : bytes_(bytes), hint_(hint) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    return bytes_.read(buffer, capacity);
  }
  bool rewind() override { return bytes_.rewind(); }
  std::uint64_t size_hint() const override { return hint_; }

 private:
  datafile::MemorySource bytes_;
  std::uint64_t hint_;
};

// The table's size as its source tells it (none, too small, right, far too
// large) changes nothing read, over pieces of rows that reserve first and
// then grow; a file tells its size, a pipe none.
TEST(TableSizeHint, ChangesNothingRead) {
  std::string table = "species,a,b\n";
  for (int s = 0; s < 300; ++s) {
    for (int k = 0; k < 40; ++k) {
      table += "Species " + std::to_string(s) + "," + std::to_string(10 + (s * 7 + k) % 31) + "." +
               std::to_string(k % 10) + "," + (k == 3 ? "NA" : std::to_string(k % 4)) + "\n";
    }
  }
  ASSERT_GT(table.size(), 3 * datafile::table::kPieceBytes);
  const Study plain = read_bytes(table);
  for (const std::uint64_t hint :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{table.size()}, std::uint64_t{1} << 50}) {
    SCOPED_TRACE(hint);
    HintedSource source(table, hint);
    datafile::DataInput input(source, "table.csv");
    EXPECT_TRUE(same_study(datafile::table::read_table_tuned(input, {}, {}), plain));
  }

  char path[] = "/tmp/taxweight_size_hint_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, table.data(), table.size()), static_cast<ssize_t>(table.size()));
  EXPECT_EQ(datafile::DescriptorSource(fd).size_hint(), table.size());
  ::close(fd);
  ::unlink(path);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(datafile::DescriptorSource(ends[0]).size_hint(), 0u);
  ::close(ends[0]);
  ::close(ends[1]);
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

// --- Shapes of tables -----------------------------------------------------------

const std::string kSpeciesLine =
    "the column \"species\" names the species; the first column, \"catalog number\", holds a "
    "different value on every row: it identifies the specimens and is not weighed (--species 1 "
    "would take it as the species)";

void expect_not_weighed(const datafile::Character& character, const std::string& name,
                        const std::string& reason) {
  EXPECT_EQ(character.name, name);
  EXPECT_EQ(character.kind, CharacterKind::discrete);
  EXPECT_EQ(character.unreadable, reason);
}

// A collection's export: the catalogue number first, the species second.
// The catalogue number names no species: it is listed, not weighed, and one
// line says which column names the species. A pipe reads it as a file does.
TEST(ShapeFixtures, MuseumExportWithTheCatalogueNumberFirst) {
  const Study study = read_fixture("museum_export.csv");
  EXPECT_EQ(study.species, (std::vector<std::string>{"Apis mellifera", "Bombus terrestris"}));
  ASSERT_EQ(study.characters.size(), 3u);
  expect_not_weighed(study.characters[0], "catalog number", "identifier: not weighed");
  expect_continuous(study.characters[1], "wing length (mm)", {{9.1f, 9.3f}, {12.0f, 11.8f, 12.2f}});
  expect_discrete(study.characters[2], "tibia colour", {"brown", "black"}, {0, 1});
  expect_warnings(study, {{1, kSpeciesLine}});
  const Study piped = read_piped(file_bytes(kFixtures + "/museum_export.csv"));
  EXPECT_TRUE(same_study(piped, study));
  // --species names the column itself; the first column, a different value
  // on every row, is still no character. --only weighs it when asked.
  TableOptions named;
  named.species_column = "species";
  const Study with_species = read_fixture("museum_export.csv", named);
  EXPECT_TRUE(same_study(with_species, study));
  EXPECT_TRUE(with_species.warnings.empty());
  TableOptions only;
  only.only = {"catalog number"};
  const Study catalogue = read_fixture("museum_export.csv", only);
  ASSERT_EQ(catalogue.characters.size(), 1u);
  expect_discrete(catalogue.characters[0], "catalog number", {}, {kDis, kDis},
                  {"Apis mellifera: rows disagree (USNM 101, USNM 102)",
                   "Bombus terrestris: rows disagree (USNM 103, USNM 104, USNM 105)"});
}

// Darwin Core's names: occurrenceID and catalogNumber identify, and
// scientificName names the species.
TEST(ShapeFixtures, DarwinCoreHeader) {
  const Study study = read_fixture("darwin_core.csv");
  EXPECT_EQ(study.species,
            (std::vector<std::string>{"Melipona quadrifasciata", "Scaptotrigona postica"}));
  ASSERT_EQ(study.characters.size(), 4u);
  expect_not_weighed(study.characters[0], "occurrenceID", "identifier: not weighed");
  expect_not_weighed(study.characters[1], "catalogNumber", "identifier: not weighed");
  expect_continuous(study.characters[2], "forewingLength", {{9.0f, 9.2f}, {6.0f, 6.2f}});
  expect_continuous(study.characters[3], "headWidth", {{4.1f, 4.2f}, {2.0f}});
  ASSERT_EQ(study.warnings.size(), 1u);
  EXPECT_NE(study.warnings[0].text.find("the column \"scientificName\" names the species"),
            std::string::npos);
}

// Epithets beside their genus: Apis cerana and Xylocopa cerana are two
// species, which the epithet alone would make one; a row whose species cell
// holds the genus already is taken as it is. --skip genus keeps the
// epithets alone, and the genus column is then no more part of the names.
TEST(ShapeFixtures, GenusAndEpithet) {
  const Study study = read_fixture("genus_epithet.csv");
  EXPECT_EQ(study.species,
            (std::vector<std::string>{"Apis cerana", "Xylocopa cerana", "Apis mellifera"}));
  ASSERT_EQ(study.characters.size(), 2u);
  expect_not_weighed(study.characters[0], "genus", "part of the species' names: not weighed");
  expect_continuous(study.characters[1], "forewing length (mm)",
                    {{7.9f, 8.1f}, {14.8f, 15.2f}, {9.1f, 9.3f}});
  expect_warnings(study, {{1,
                           "the species are named by the columns \"genus\" and \"species\" "
                           "together (\"Apis cerana\"), as \"species\" holds epithets, which two "
                           "genera may share (--skip genus names them by \"species\" alone)"}});
  TableOptions epithets;
  epithets.skip = {"genus"};
  EXPECT_EQ(read_fixture("genus_epithet.csv", epithets).species,
            (std::vector<std::string>{"cerana", "Apis mellifera", "mellifera"}));
}

// One row per species, as a table of species means: the whole-number count
// and the text are states; the decimal means are not weighed, with the
// mend. Worked by hand: scutellar spots 2, 0, 0, 4 among 4 species, counts
// 1, 2, 1, g = 2^(1/3), D = 5 (4 - 2 g) / 2 = 3.7004.
TEST(ShapeFixtures, SpeciesMeans) {
  const Study study = read_fixture("species_means.tsv");
  ASSERT_EQ(study.characters.size(), 3u);
  expect_not_weighed(study.characters[0], "forewing length mean (mm)",
                     "measurements, one row a species: not weighed (give a row for each specimen "
                     "to weigh it as continuous, or --discrete 'forewing length mean (mm)' to take "
                     "each value as a state)");
  expect_discrete(study.characters[1], "scutellar spots", {"2", "0", "4"}, {0, 1, 1, 2});
  expect_discrete(study.characters[2], "colour", {"brown", "black"}, {0, 1, 1, 0});
  expect_warnings(
      study, {{1, "every species has one row: measured characters need one row per specimen"}});
  const datafile::WeighedStudy weighed = datafile::weigh_study(study, {});
  EXPECT_FALSE(weighed.characters[0].weighed);
  EXPECT_NEAR(weighed.characters[1].d, 5.0 * (4.0 - 2.0 * std::cbrt(2.0)) / 2.0, 1e-5);
}

// 0/1 presence codes among measurements: the same within each species, so a
// coded character. Worked by hand: two species with the spur, one without,
// g = sqrt(2 x 1), D = 5 (3 - 2 sqrt 2) / (3 - 2) = 0.8579 (as measurements
// two of the three pairs would differ: D = 3.3333). --continuous names it to
// measure it after all.
TEST(ShapeFixtures, PresenceCodesAreACodedCharacter) {
  const Study study = read_fixture("presence_codes.csv");
  ASSERT_EQ(study.characters.size(), 2u);
  EXPECT_EQ(study.characters[0].kind, CharacterKind::continuous);
  expect_discrete(study.characters[1], "tibial spur", {"1", "0"}, {0, 0, 1},
                  {"read as a coded character: whole numbers, the same within each species "
                   "(--continuous 'tibial spur' weighs them as measurements)"});
  const datafile::WeighedStudy weighed = datafile::weigh_study(study, {});
  EXPECT_NEAR(weighed.characters[1].d, 5.0 * (3.0 - 2.0 * std::sqrt(2.0)), 1e-5);
  TableOptions measured;
  measured.continuous_columns = {"tibial spur"};
  const Study as_measured = read_fixture("presence_codes.csv", measured);
  expect_continuous(as_measured.characters[1], "tibial spur", {{1, 1, 1}, {1, 1}, {0, 0, 0}});
  EXPECT_NEAR(datafile::weigh_study(as_measured, {}).characters[1].d, 5.0 * 2 / 3, 1e-5);
}

// What a spreadsheet adds: an empty row above the header, and an empty
// column without a header at the end (a note says it is ignored). Either
// reads as the table without it.
TEST(ShapeFixtures, EmptyTopRowAndTrailingColumn) {
  const std::string plain =
      "species,wing length (mm),colour\nAndrena fulva,12.5,red\nAndrena fulva,13.0,red\n"
      "Osmia bicornis,10.25,black\nOsmia bicornis,10.5,black\n";
  const Study reference = read_bytes(plain);
  const Study top = read_fixture("empty_top_row.csv");
  EXPECT_TRUE(same_study(top, reference));
  EXPECT_TRUE(top.warnings.empty());
  const Study trailing = read_fixture("trailing_column.csv");
  EXPECT_TRUE(same_study(trailing, reference));
  expect_warnings(trailing, {{1, "the last column has no header and no values: ignored"}});
  // With values it is a character, as before.
  const Study kept = read_bytes("species,a,\nApis,1.5,x\nApis,1.7,\nBombus,2.5,y\n");
  ASSERT_EQ(kept.characters.size(), 2u);
  EXPECT_EQ(kept.characters[1].name, "column 3");
}

// The first column repeats a value: it is no catalogue, so it names the
// species as it always did, with a warning and the mend; a pipe, which
// cannot be read again, is refused with the mend. A header that names an
// identifier over repeated values is weighed, with a warning; one over the
// species column, distinct values, is told too.
TEST(ShapeFixtures, WhatTheCellsDoNotConfirmIsSaid) {
  const std::string table =
      "locality,species,wing\nParana,Apis,1.5\nParana,Apis,1.7\nBahia,Bombus,2.5\n"
      "Bahia,Bombus,2.6\n";
  const Study study = read_bytes(table);
  EXPECT_EQ(study.species, (std::vector<std::string>{"Parana", "Bahia"}));
  ASSERT_EQ(study.characters.size(), 2u);
  EXPECT_EQ(study.characters[0].name, "species");
  expect_warnings(study, {{1,
                           "the column \"species\" names a taxon, but the first column, "
                           "\"locality\", is no catalogue of specimens: it repeats \"Parana\" on "
                           "line 3; so the first column names the species, as usual (give "
                           "--species species if the column \"species\" does)"}});
  try {
    read_piped(table);
    ADD_FAILURE() << "no fault";
  } catch (const DataFileError& error) {
    EXPECT_EQ(error.line(), 1);
    EXPECT_NE(std::string(error.what())
                  .find("table.csv cannot be read again to take the first "
                        "column as the species: give --species species, or "
                        "--species 1 for the first column"),
              std::string::npos)
        << error.what();
  }
  const Study repeated = read_bytes("species,ID,wing\nApis,1,1.5\nApis,1,1.7\nBombus,2,2.5\n");
  EXPECT_EQ(repeated.characters[0].unreadable, "");
  expect_warnings(repeated, {{3,
                              "the column \"ID\" looks like an identifier of specimens but "
                              "repeats \"1\": it is weighed as a character (--skip ID leaves it "
                              "out)"}});
  const Study by_id = read_bytes("specimen,colour\nA1,red\nA2,blue\nA3,red\n");
  expect_warnings(by_id, {{1,
                           "the species column, \"specimen\", holds a different value on every "
                           "row, as an identifier of specimens does: each value is taken as a "
                           "species of one row (--species COLUMN names the column of the "
                           "species)"}});
}

// Headers as the survey reads them.
TEST(ShapeFixtures, HeadersThatNameTaxaAndIdentifiers) {
  using datafile::table::names_identifier;
  using datafile::table::names_taxon;
  for (const char* taxon : {"species", "Species", "TAXON", "taxa", "scientificName",
                            "scientific name", "scientific_name", "OTU"}) {
    EXPECT_TRUE(names_taxon(taxon)) << taxon;
  }
  for (const char* other : {"species count", "subspecies", "genus", "taxonomist", "site"}) {
    EXPECT_FALSE(names_taxon(other)) << other;
  }
  for (const char* id : {"catalogNumber", "catalog number", "Catalogue No.", "specimen", "voucher",
                         "ID", "occurrenceID", "specimen_id", "field number", "#", "Accession"}) {
    EXPECT_TRUE(names_identifier(id)) << id;
  }
  for (const char* other : {"specimen mass", "number of teeth", "tooth number", "field", "width",
                            "lipid", "valid", "collection", "code"}) {
    EXPECT_FALSE(names_identifier(other)) << other;
  }
}

// Per-column kinds: the options name columns by header or number; a column
// named by both, the species column, or a column left out is refused.
TEST(ShapeFixtures, KindsOfNamedColumns) {
  const std::string table = "species,a,b\nApis,1,2\nApis,1,3\nBombus,2,4\nBombus,2,5\n";
  TableOptions options;
  options.discrete_columns = {"3"};
  options.continuous_columns = {"a"};
  const Study study = read_bytes(table, options);
  expect_continuous(study.characters[0], "a", {{1, 1}, {2, 2}});
  expect_discrete(study.characters[1], "b", {}, {kDis, kDis},
                  {"Apis: rows disagree (2, 3)", "Bombus: rows disagree (4, 5)"});
  const auto refused = [&table](TableOptions o, const std::string& message) {
    try {
      read_bytes(table, o);
      ADD_FAILURE() << message;
    } catch (const DataFileError& error) {
      EXPECT_EQ(error.line(), 1);
      EXPECT_EQ(std::string(error.what()), message);
    }
  };
  TableOptions both;
  both.discrete_columns = {"a"};
  both.continuous_columns = {"2"};
  refused(both, "the column \"a\" is named by both --discrete and --continuous");
  TableOptions species;
  species.continuous_columns = {"species"};
  refused(species,
          "the column \"species\" names the species: --continuous cannot weigh it as well");
  TableOptions left_out;
  left_out.skip = {"b"};
  left_out.discrete_columns = {"b"};
  refused(left_out, "--discrete names the column \"b\", which the columns chosen leave out");
}

// A random specimen table: 2 to 6 species of 1 to 4 rows each (some species
// with two), rows in a random order, and 1 to 4 characters: measurements,
// texts, 0/1 codes the same within each species, missing cells now and then.
struct GeneratedTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  std::string csv() const {
    std::string out;
    const auto line = [&out](const std::vector<std::string>& cells) {
      for (std::size_t c = 0; c < cells.size(); ++c) out += (c == 0 ? "" : ",") + cells[c];
      out += "\n";
    };
    line(header);
    for (const auto& row : rows) line(row);
    return out;
  }
};

GeneratedTable generated_table(test_support::SeededRandom& random) {
  GeneratedTable table;
  const std::uint32_t species = 2 + random.below(5);
  const std::uint32_t characters = 1 + random.below(4);
  table.header.push_back("species");
  std::vector<std::uint32_t> kinds;
  for (std::uint32_t c = 0; c < characters; ++c) {
    kinds.push_back(random.below(3));
    table.header.push_back("character " + std::to_string(c + 1));
  }
  std::vector<std::uint32_t> code(species * characters);
  for (std::uint32_t& k : code) k = random.below(2);
  for (std::uint32_t s = 0; s < species; ++s) {
    const std::uint32_t specimens = s == 0 ? 2 : 1 + random.below(4);
    for (std::uint32_t i = 0; i < specimens; ++i) {
      std::vector<std::string> row = {"Species " + std::to_string(s)};
      for (std::uint32_t c = 0; c < characters; ++c) {
        if (random.below(12) == 0) {
          row.emplace_back("");
          continue;
        }
        switch (kinds[c]) {
          case 0:
            row.push_back(std::to_string(s + random.below(3)) + "." +
                          std::to_string(random.below(100)));
            break;
          case 1: row.emplace_back(random.below(2) == 0 ? "red" : "black"); break;
          default: row.push_back(std::to_string(code[s * characters + c])); break;
        }
      }
      const std::uint32_t at = random.below(static_cast<std::uint32_t>(table.rows.size()) + 1);
      table.rows.insert(table.rows.begin() + static_cast<std::ptrdiff_t>(at), row);
    }
  }
  return table;
}

// The same table with an empty row anywhere (above the header too), with a
// catalogue number in any column, or with an empty column at the end, as
// spreadsheets and collections make them, weighs every character the same.
TEST(ShapeFixtures, EmptyRowsIdentifiersAndTrailingColumnsChangeNoWeight) {
  test_support::SeededRandom random(23);
  const auto weigh = [](const std::string& csv) {
    return datafile::weigh_study(read_bytes(csv), {});
  };
  for (int i = 0; i < 300; ++i) {
    const GeneratedTable table = generated_table(random);
    const std::string plain = table.csv();
    const datafile::WeighedStudy reference = weigh(plain);

    std::string empty_row = table.csv();
    {
      std::vector<std::size_t> starts = {0};
      for (std::size_t at = 0; (at = empty_row.find('\n', at)) != std::string::npos; ++at)
        starts.push_back(at + 1);
      starts.pop_back();
      const std::size_t at = starts[random.below(static_cast<std::uint32_t>(starts.size()))];
      empty_row.insert(at, std::string(table.header.size() - 1, ',') + "\n");
    }
    GeneratedTable with_id = table;
    const std::uint32_t id_at = random.below(static_cast<std::uint32_t>(table.header.size() + 1));
    with_id.header.insert(with_id.header.begin() + static_cast<std::ptrdiff_t>(id_at),
                          "catalogNumber");
    for (std::size_t r = 0; r < with_id.rows.size(); ++r)
      with_id.rows[r].insert(with_id.rows[r].begin() + static_cast<std::ptrdiff_t>(id_at),
                             "MZ " + std::to_string(900 + r));
    GeneratedTable trailing = table;
    trailing.header.emplace_back("");
    for (auto& row : trailing.rows) row.emplace_back("");

    for (const std::string& variant : {empty_row, with_id.csv(), trailing.csv()}) {
      SCOPED_TRACE(plain + "---\n" + variant);
      const datafile::WeighedStudy weighed = weigh(variant);
      EXPECT_EQ(weighed.species, reference.species);
      std::size_t matched = 0;
      for (const datafile::CharacterWeight& w : weighed.characters) {
        if (w.name == "catalogNumber") {
          EXPECT_FALSE(w.weighed);
          continue;
        }
        ASSERT_LT(matched, reference.characters.size());
        const datafile::CharacterWeight& r = reference.characters[matched++];
        EXPECT_EQ(w.name, r.name);
        EXPECT_EQ(w.kind, r.kind);
        EXPECT_EQ(w.weighed, r.weighed);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(w.d), std::bit_cast<std::uint32_t>(r.d)) << w.name;
        EXPECT_EQ(w.species, r.species);
      }
      EXPECT_EQ(matched, reference.characters.size());
    }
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
      // The first column a different code on each row, and a header names
      // the species: that column names them (ShapeFixtures below).
      {columns(""), names, {"code", "wing", "3", "colour"}},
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

// Species whose rows disagree: a note for each of the first five, in the
// order of the study, then one that counts the rest, however many there are;
// a species whose rows agree has none.
TEST(TableNotes, RowsThatDisagreeAreNotedForTheFirstFiveSpecies) {
  for (const int disagreeing : {5, 6, 10'000}) {
    SCOPED_TRACE(disagreeing);
    // Every species' red row, then every species' blue row but Apis's.
    std::string red = "species,colour\nApis,red\n", blue;
    for (int s = 1; s <= disagreeing; ++s) {
      red += "Species " + std::to_string(s) + ",red\n";
      blue += "Species " + std::to_string(s) + ",blue\n";
    }
    const Study study = read_bytes(red + blue);
    std::vector<std::string> notes;
    for (int s = 1; s <= 5; ++s)
      notes.push_back("Species " + std::to_string(s) + ": rows disagree (red, blue)");
    if (disagreeing > 5)
      notes.push_back("and " + std::to_string(disagreeing - 5) +
                      " more species with rows that disagree");
    std::vector<std::int32_t> state_of(static_cast<std::size_t>(disagreeing) + 1, kDis);
    state_of[0] = 0;
    expect_discrete(study.characters[0], "colour", {"red"}, state_of, notes);
  }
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
// blanks around it or between its words stay apart, with one warning for
// each further spelling, whatever its number of rows; names whose words
// differ are not spellings of one name.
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
      // Blanks between the words: a run of them, a tab or a no-break space
      // where one space stands; a zero-width space between two spaces.
      {"Apis mellifera\nApis  mellifera\nApis\tmellifera\nApis" + nbsp + "mellifera\n",
       {"Apis mellifera", "Apis  mellifera", "Apis\tmellifera", "Apis" + nbsp + "mellifera"},
       {{3, kept("Apis  mellifera", "Apis mellifera") +
                "blanks within the name: they are kept apart as two species"},
        {4, kept("Apis\tmellifera", "Apis mellifera") +
                "blanks within the name: they are kept apart as two species"},
        {5, kept("Apis" + nbsp + "mellifera", "Apis mellifera") +
                "blanks within the name: they are kept apart as two species"}}},
      {"Apis mellifera\nAPIS \xe2\x80\x8b mellifera\nApismellifera\n",
       {"Apis mellifera", "APIS \xe2\x80\x8b mellifera", "Apismellifera"},
       {{3, kept("APIS \xe2\x80\x8b mellifera", "Apis mellifera") +
                "letter case and blanks within the name: they are kept apart as two species"}}},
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
  EXPECT_EQ(spelling_key("Apis \t\v mellifera"), "apis mellifera");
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

// A column without missing cells, its species' rows following each other,
// hands its values to the character whole; the same values interleaved, or
// grouped beside a missing cell, are copied species by species: the same
// measurements either way, over columns long enough to grow many times.
TEST(TableWays, ValuesHandedOnWholeMatchThoseCopied) {
  const char* const kNames[] = {"Apis", "Bombus", "Osmia", "Vespa"};
  const std::size_t kSpecimens = 3000;
  const auto value = [](std::size_t s, std::size_t k) {
    return std::to_string((s * 7919 + k * 37) % 1000);
  };
  std::string grouped = "species,a\n";
  std::string with_missing = "species,a\n";
  for (std::size_t s = 0; s < 4; ++s) {
    for (std::size_t k = 0; k < kSpecimens + s; ++k) {
      grouped += std::string(kNames[s]) + "," + value(s, k) + "\n";
      with_missing += std::string(kNames[s]) + "," + value(s, k) + "\n";
      if (s == 2 && k == 5) with_missing += "Osmia,\n";
    }
  }
  std::string interleaved = "species,a\n";
  for (std::size_t k = 0; k < kSpecimens + 3; ++k) {
    for (std::size_t s = 0; s < 4; ++s) {
      if (k < kSpecimens + s) interleaved += std::string(kNames[s]) + "," + value(s, k) + "\n";
    }
  }
  const Study whole = read_bytes(grouped);
  ASSERT_EQ(whole.characters.size(), 1u);
  ASSERT_EQ(whole.characters[0].kind, CharacterKind::continuous);
  for (const std::string* table : {&with_missing, &interleaved}) {
    const Study copied = read_bytes(*table);
    EXPECT_EQ(copied.species, whole.species);
    ASSERT_EQ(copied.characters.size(), 1u);
    EXPECT_EQ(copied.characters[0].continuous.start, whole.characters[0].continuous.start);
    EXPECT_EQ(copied.characters[0].continuous.values, whole.characters[0].continuous.values);
  }
  EXPECT_EQ(whole.characters[0].continuous.specimens(3), kSpecimens + 3);
  EXPECT_EQ(whole.characters[0].continuous.values[kSpecimens], std::stof(value(1, 0)));
}

// A random table of the cells that matter to the split: numbers, blanks
// around them, missing marks, texts, decimal commas, quoted cells with
// delimiters and line breaks, empty rows and species, CR LF and lone CR
// (now and then mixed in one table), names that differ only in their last
// byte or their length, some longer than 16 bytes, a row of the wrong length
// now and then.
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
  static const char* const kAlike[] = {"Apis",
                                       "Apit",
                                       "Api",
                                       "Apis ",
                                       "Andrena species 1",
                                       "Andrena species 2",
                                       "Andrena species 12",
                                       "Andrena  species 1",
                                       "Andrena species 1\t",
                                       "Andrena species 10 Andrena species 10"};
  const bool alike = random.below(3) == 0;
  const std::uint32_t columns = 2 + random.below(4);
  std::string table = "species";
  for (std::uint32_t c = 1; c < columns; ++c) table += delimiter + "c" + std::to_string(c);
  table += end;
  const std::uint32_t rows = 1 + random.below(12);
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (random.below(10) == 0) table += random.below(2) == 0 ? end : "  " + end;
    const std::uint32_t fields = random.below(25) == 0 ? columns + 1 : columns;
    if (random.below(30) != 0)
      table += alike ? kAlike[random.below(10)] : kSpecies[random.below(5)];
    if (random.below(20) == 0) table += kSpecies[5];
    for (std::uint32_t c = 1; c < fields; ++c) {
      table += delimiter;
      table += random.below(6) < 3 ? kCells[random.below(3)] : kCells[random.below(19)];
    }
    table += random.below(15) == 0 ? kEnds[random.below(3)] : end;
  }
  return table;
}

// Lines split directly and lines split by libcsv give the same study, the
// same warnings and the same faults with the same lines, and so do small
// blocks, small pieces on three threads and the species sought without the
// shortcuts, on every kind option.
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
      {",,\n , \n\"\",\n", 1, "no header: the file holds only blank lines"},
      {",,\nspecies,a\n,\n", 2, "a header and no rows below it"},
      {",,\nspecies,a\nApis\n", 3, "1 field where the header has 2"},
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
       "a field longer than 1 MiB"},
      {"species,a\n\nApis,\"\n" + std::string(std::size_t{2} << 20, 'x'), 3,
       "a field longer than 1 MiB (is a quote left open?)"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.table.substr(0, 60));
    expect_fault(fault);
  }
}

// A field of exactly 1 MiB is read, one of a byte more refused at the line
// where it begins, quoted or not, however it is read. Only a quote that the
// file never closes is asked after.
TEST(TableFaults, FieldLimitAtItsByte) {
  const std::size_t limit = datafile::table::kMaxFieldBytes;
  const auto x = [](std::size_t n) { return std::string(n, 'x'); };
  const std::string head = "species,a\nApis,1\n";
  const std::string tail = "\nBombus,2\n";
  const std::string longer = "a field longer than 1 MiB";
  const Fault cases[] = {
      {head + "Vespa," + x(limit) + tail, 0, ""},
      {head + "Vespa," + x(limit + 1) + tail, 3, longer},
      {head + "Vespa,\"" + x(limit) + "\"" + tail, 0, ""},
      {head + "Vespa,\"" + x(limit + 1) + "\"" + tail, 3, longer},
      // Blanks around a quoted field are not part of it.
      {head + "Vespa,  \"" + x(limit) + "\"  " + tail, 0, ""},
      // Over lines, and far over the limit: closed, at the file's end too.
      {head + "Vespa,\"\n" + x(limit) + "\r\n" + x(limit) + "\"" + tail, 3, longer},
      {head + "Vespa,\"" + x(3 * limit) + "\"", 3, longer},
      {head + "Vespa,\"" + x(3 * limit) + "\"\"\"" + tail, 3, longer},
      // What comes after a field over the limit is not looked at.
      {head + "Vespa,\"" + x(2 * limit) + "\"y" + tail, 3, longer},
      {head + "Vespa,\"" + x(2 * limit) + "\"" + std::string(limit, ' ') + tail, 3, longer},
      // Never closed.
      {head + "Vespa,\"" + x(limit) + tail + x(limit) + tail, 3,
       "a field longer than 1 MiB (is a quote left open?)"},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.table.substr(c.table.size() - 12));
    for (const ScanTuning& tuning : every_way()) {
      const Outcome outcome = read_outcome(c.table, {}, tuning);
      EXPECT_EQ(outcome.failed, c.line != 0);
      EXPECT_EQ(outcome.line, c.line);
      EXPECT_EQ(outcome.message, c.message);
      if (!outcome.failed) {
        ASSERT_EQ(outcome.study.characters.size(), 1u);
        const std::vector<std::string>& states = outcome.study.characters[0].discrete.states;
        ASSERT_EQ(states.size(), 3u);
        EXPECT_EQ(states[1], x(limit));
      }
    }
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
