// What a table's cells and bytes are, as its options say: the tokens of
// missing data (--missing) and the note that names them, and the bytes as
// UTF-8, checked or converted from the encoding a spreadsheet saved them in
// (--encoding).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "readers/table/scan.h"
#include "readers/table/table_reader.h"
#include "study/data_file_error.h"
#include "tests/readers/table_inputs.h"
#include "weigh/weigh.h"

namespace taxweight {
namespace {

using datafile::CharacterKind;
using datafile::DataFileError;
using datafile::Study;
using datafile::TableOptions;
using test_support::TableBytes;
using namespace std::string_literals;

constexpr std::int32_t kOut = datafile::DiscreteData::kMissing;
const std::string kFixtures = TAXWEIGHT_TABLE_FIXTURES;

TableOptions with_missing(std::vector<std::string> tokens) {
  TableOptions options;
  options.missing = std::move(tokens);
  return options;
}
TableOptions with_encoding(std::string encoding) {
  TableOptions options;
  options.encoding = std::move(encoding);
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

struct Refusal {
  std::int64_t line = 0;
  std::string message;
};
Refusal refusal(std::string_view bytes, const TableOptions& options, bool rewindable = true) {
  try {
    read(bytes, options, rewindable);
  } catch (const DataFileError& error) {
    return {error.line(), error.what()};
  }
  ADD_FAILURE() << "read without a fault";
  return {};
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

// --- Encodings --------------------------------------------------------------

const std::string kUtf8Table =
    "species,collector\nMelipona,Smith\nMelipona,Gu\xc3\xa9rin\nTrigona,M\xc3\xbcller\n";

TEST(Encodings, BytesThatAreNotUtf8AreRefusedWithTheirLineAndByte) {
  const std::string mend = ": save the table as \"CSV UTF-8\", or give --encoding windows-1252";
  const struct {
    std::string table;
    std::int64_t line;
    std::string byte;
  } cases[] = {
      {"species,collector\nA,Smith\nA,Gu\xe9rin\n", 3, "0xE9"},     // Windows-1252, Latin-1
      {"species,colour\r\nA,red\r\n\r\nB,\x80uro\r\n", 4, "0x80"},  // a lone continuation byte
      {"species,colour\rA,red\rB,bl\xc3\r", 3, "0xC3"},             // a sequence cut short
      {"species,c\nA,\xc0\x80\n", 2, "0xC0"},                       // an overlong NUL
      {"species,c\nA,\xed\xa0\x80\n", 2, "0xED"},                   // a surrogate
      {"species,c\nA,\"red\nor \xff\"\n", 3, "0xFF"},               // in quotes, on its own line
      {"sp\xe9"
       "cies,c\nA,1\n",
       1, "0xE9"},  // in the header
  };
  for (const auto& c : cases) {
    for (const bool rewindable : {true, false}) {
      SCOPED_TRACE(c.table + (rewindable ? " from a file" : " from a pipe"));
      const Refusal refused = refusal(c.table, {}, rewindable);
      EXPECT_EQ(refused.line, c.line);
      EXPECT_EQ(refused.message, "byte " + c.byte + " is not UTF-8" + mend);
    }
  }
  // A sequence the end of the file cuts short.
  const Refusal cut = refusal("species,c\nA,\xe2\x82", {});
  EXPECT_EQ(cut.line, 2);
  EXPECT_EQ(cut.message, "the file ends within a character of UTF-8");
}

// The check reads the blocks as they come, and a character of UTF-8 may
// straddle any two of them: the peeks of the head (4 KiB at a time, then as
// few bytes as are missing) and the scanner's blocks after 64 KiB. The
// species are read whole wherever they fall, and a bad byte far down has
// its right line.
TEST(Encodings, CharactersAcrossBlocksAreReadWhole) {
  for (const std::size_t at : {4090u, 4093u, 4094u, 4095u, 65530u, 65533u, 65534u, 65535u}) {
    for (const std::string letter : {"\xc3\xa9", "\xe2\x80\x93", "\xf0\x9f\x90\x9d"}) {
      SCOPED_TRACE(std::to_string(at) + " " + letter);
      std::string table = "species,c\n";
      std::int64_t line = 2;  // of the row whose species holds the letter at byte `at`
      for (; table.size() + 10 < at; ++line) table += "A,1\r\n";
      const std::string name = std::string(at - table.size(), 'x') + letter;
      table += name + ",2\nB,3\n";
      const Study study = read(table);
      EXPECT_EQ(study.species, (std::vector<std::string>{"A", name, "B"}));
      const Refusal refused = refusal(table + "B,\x80\n", {});
      EXPECT_EQ(refused.line, line + 2);
      EXPECT_EQ(refused.message.substr(0, 22), "byte 0x80 is not UTF-8");
    }
  }
}

// The fixture as Excel on Windows saves it: refused as it is, and with
// --encoding windows-1252 read as the same table in UTF-8 would be.
TEST(Encodings, AWindows1252TableIsReadWithItsEncoding) {
  const std::string bytes = test_support::file_bytes(kFixtures + "/collectors_windows1252.csv");
  const Refusal refused = refusal(bytes, {});
  EXPECT_EQ(refused.line, 7);
  EXPECT_EQ(refused.message,
            "byte 0xE9 is not UTF-8: save the table as \"CSV UTF-8\", or give --encoding "
            "windows-1252");
  const Study study = read(bytes, with_encoding("windows-1252"));
  ASSERT_EQ(study.characters.size(), 2u);
  EXPECT_EQ(study.characters[0].name, "collector");
  EXPECT_EQ(study.characters[0].notes,
            (std::vector<std::string>{
                "Trigona spinipes: rows disagree (Jones, Moure)",
                "Plebeia droryana: rows disagree (Moure, Gu\xc3\xa9rin)",
                "Scaptotrigona postica: rows disagree (M\xc3\xbcller, Fran\xc3\xa7oise "
                "\xe2\x80\x93 N\xc3\xba\xc3\xb1"
                "ez)"}));
  EXPECT_EQ(study.characters[1].kind, CharacterKind::continuous);
  EXPECT_EQ(
      by_species(study.characters[1]),
      (std::vector<std::vector<float>>{{6.1f, 6.3f}, {4.2f, 4.0f}, {3.1f, 3.3f}, {5.0f, 5.2f}}));
}

// The encodings a spreadsheet writes, each giving the table in UTF-8.
TEST(Encodings, EachEncodingGivesTheSameStudy) {
  const Study expected = read(kUtf8Table);
  const auto utf16 = [](bool little, bool mark) {
    std::string out = mark ? (little ? "\xff\xfe"s : "\xfe\xff"s) : ""s;
    // The table's characters are all below U+0100: one byte each in Latin-1.
    const std::string latin1 =
        "species,collector\nMelipona,Smith\nMelipona,Gu\xe9rin\nTrigona,M\xfcller\n";
    for (const char c : latin1) {
      out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
  };
  const struct {
    std::string encoding;
    std::string bytes;
  } cases[] = {
      {"windows-1252",
       "species,collector\nMelipona,Smith\nMelipona,Gu\xe9rin\nTrigona,M\xfcller\n"},
      {"latin1", "species,collector\nMelipona,Smith\nMelipona,Gu\xe9rin\nTrigona,M\xfcller\n"},
      {"ISO-8859-15", "species,collector\nMelipona,Smith\nMelipona,Gu\xe9rin\nTrigona,M\xfcller\n"},
      {"macintosh", "species,collector\nMelipona,Smith\nMelipona,Gu\x8erin\nTrigona,M\x9fller\n"},
      {"utf-8", kUtf8Table},
      {"", utf16(true, true)},  // the mark is enough
      {"", utf16(false, true)},
      {"UTF-16", utf16(true, true)},
      {"UTF-16LE", utf16(true, false)},
      {"utf-16be", utf16(false, false)},
  };
  for (const auto& c : cases) {
    for (const bool rewindable : {true, false}) {
      SCOPED_TRACE(c.encoding + (rewindable ? " from a file" : " from a pipe"));
      EXPECT_TRUE(
          test_support::same_study(read(c.bytes, with_encoding(c.encoding), rewindable), expected));
    }
  }
}

// The second reading of a column starts the conversion again from the
// first byte.
TEST(Encodings, TheSecondReadingIsConvertedToo) {
  std::string table = "species,shell\n";
  for (int s = 0; s < 300; ++s) {
    const std::string row = "Species " + std::to_string(s) + "," + std::to_string(s) + ".50\n";
    table += row + row;
  }
  table += "Zonitoides nitidus,bris\xe9\n";
  const Study study = read(table, with_encoding("latin1"));
  ASSERT_EQ(study.characters.size(), 1u);
  EXPECT_EQ(study.characters[0].unreadable, "");
  ASSERT_EQ(study.characters[0].discrete.states.size(), 301u);
  EXPECT_EQ(study.characters[0].discrete.states[300], "bris\xc3\xa9");
}

TEST(Encodings, WhatWouldBeReadWrongIsRefused) {
  const struct {
    std::string encoding;
    std::string table;
    std::int64_t line;
    std::string message;
  } cases[] = {
      {"windows-1252", "species,c\nA,1\nB,\x81\n", 3, "byte 0x81 is no character of windows-1252"},
      {"UTF-16LE", "s\0p\0,\0c\0\n\0A\0,\0"s + "1", 2,
       "the file ends within a character of UTF-16LE"},
      {"latin1", "\xef\xbb\xbfspecies,c\nA,1\n", 1,
       "the file opens with the byte-order mark of UTF-8, not latin1: give no --encoding"},
      {"latin1", "\xff\xfes\0,\0c\0"s, 1,
       "the file is UTF-16 text, as its byte-order mark says, not latin1: give no --encoding"},
      {"windows-1252", kUtf8Table, 0,
       "the table is UTF-8 already, not windows-1252, as far as its first 64 KiB show: give no "
       "--encoding"},
      {"klingon", kUtf8Table, 0,
       "--encoding klingon: iconv has no converter from it to UTF-8 on this system (iconv -l "
       "lists those it has; a statically linked taxweight needs glibc's gconv modules of its own "
       "version)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding + " " + c.table);
    const Refusal refused = refusal(c.table, with_encoding(c.encoding));
    EXPECT_EQ(refused.line, c.line);
    EXPECT_EQ(refused.message, c.message);
  }
}

}  // namespace
}  // namespace taxweight
