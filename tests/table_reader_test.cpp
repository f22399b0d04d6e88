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

#include "datafile/data_file_error.h"
#include "datafile/table_cells.h"
#include "datafile/table_reader.h"
#include "datafile/table_scan.h"
#include "tests/table_inputs.h"

namespace taxweight {
namespace {

using datafile::CharacterKind;
using datafile::DataFileError;
using datafile::Study;
using datafile::TableOptions;
using test_support::file_bytes;
using test_support::same_study;
using test_support::TableBytes;
using namespace std::string_literals;

constexpr std::int32_t kOut = datafile::DiscreteData::kMissing;
constexpr std::int32_t kDis = datafile::DiscreteData::kDisagree;
const std::string kFixtures = TAXWEIGHT_TABLE_FIXTURES;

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
  const Study study = read_fixture("bee_specimens.csv", {CharacterKind::discrete});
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
  const Study study = read_fixture("ground_beetles.tsv", {CharacterKind::continuous});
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
                    {"read as discrete: \"n.d.\" on line 5 is not a number",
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

// --- Faults -------------------------------------------------------------------

struct Fault {
  std::string table;
  std::int64_t line;
  std::string message;  // a part of it
};

void expect_fault(const Fault& fault, TableOptions options = {}) {
  try {
    read_bytes(fault.table, options);
    ADD_FAILURE() << "no fault";
  } catch (const DataFileError& error) {
    EXPECT_EQ(error.line(), fault.line);
    EXPECT_NE(std::string(error.what()).find(fault.message), std::string::npos) << error.what();
  }
}

TEST(TableFaults, EachWithItsLine) {
  const Fault faults[] = {
      {"", 1, "the file is empty"},
      {"\xef\xbb\xbf", 1, "the file is empty"},
      {"\n \n\t\n", 1, "no header"},
      {"species,wing length\n", 1, "a header and no rows"},
      {"species,wing length\n,,\n\n", 1, "a header and no rows"},
      {"species\nApis\n", 1, "no character"},
      {"species,a,b\nApis,1,2\nBombus,1\n", 3, "2 fields where the header has 3"},
      {"species,a\nApis,1,2,3\n", 2, "4 fields where the header has 2"},
      {"species,a\nApis\n", 2, "1 field where the header has 2"},
      {"species,a\r\nApis,1\r\nBombus\r\n", 3, "1 field where"},
      {"species,a\rApis,1\rBombus\r", 3, "1 field where"},
      {"species,a\n\"Apis\nmellifera\",1\nBombus\n", 4, "1 field where"},
      {"species,a\n\"Apis\nmellifera\"\n", 2, "1 field where"},
      {"species,a\n\nApis,1\n\n,5\n", 5, "without a species name"},
      {"species,a\nA\"pis,1\n", 2, "misplaced quote"},
      {"species,a\n\"Apis\"x,1\n", 2, "misplaced quote"},
      {"species,a\nApis,1\n\"Bombus,2\nVespa,3\n", 3, "not closed"},
      {"species,a\nApis,1\nBombus,\"2\0\"\n"s, 3, "NUL"},
      {"species,a\nApis,1\0\n"s, 2, "NUL"},
      {"\xff\xfes\0p\0"s, 1, "UTF-16"},
      {"species,a\nApis,\"" + std::string(std::size_t{2} << 20, 'x') + "\"\n", 2,
       "longer than 1 MiB"},
      {"species,a\n\nApis,\"\n" + std::string(std::size_t{2} << 20, 'x'), 3, "quote left open"},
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
                  {"read as discrete: \"n.d.\" on line 602 is not a number"});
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
      n = std::min<std::uint64_t>(capacity, head_.size() - at_);
      std::memcpy(buffer, head_.data() + at_, n);
    } else if (at_ < pieces_end_) {
      const auto phase = static_cast<std::size_t>((at_ - head_.size()) % piece_);
      n = std::min<std::uint64_t>({capacity, pieces_end_ - at_, block_.size() - phase});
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

// Names are bytes: invalid UTF-8 passes through as it stands.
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
