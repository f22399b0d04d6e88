// Tests of the NEXUS reader: matrices a taxonomist would recognise, with the
// study each must give worked out by hand, and the files it must refuse.
#include "datafile/nexus_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "datafile/data_file_error.h"
#include "tests/support/seeded_random.h"

namespace taxweight::datafile {
namespace {

constexpr std::int32_t X = DiscreteData::kMissing;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TAXWEIGHT_NEXUS_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "no fixture " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ExpectedCharacter {
  std::string name;
  std::vector<std::string> states;
  std::vector<std::int32_t> state_of;
};

struct GoodCase {
  const char* file;
  std::vector<std::string> species;
  std::vector<ExpectedCharacter> characters;
  std::vector<std::string> notes;
};

// Each expectation is read off the fixture's matrix: a cell's state is its
// symbol's place among the states observed in that column, in the order of
// the SYMBOLS list; ?, the gap and ( ) or { } cells leave the species out.
const std::vector<GoodCase>& good_cases() {
  static const std::vector<GoodCase> cases = {
      // CHARSTATELABELS, names and states of the matrix; missing, gap,
      // polymorphic and uncertain cells; comments everywhere; TREES,
      // ASSUMPTIONS and MESQUITE blocks skipped.
      {"bees.nex",
       {"Apis mellifera", "Bombus terrestris", "Xylocopa violacea", "Halictus d'Orbignyi",
        "Melipona beecheii"},
       {{"tongue length", {"short", "long"}, {1, 1, 0, 0, 1}},
        {"pollen basket", {"absent", "present"}, {1, 1, 0, X, 1}},
        // "absent" is never observed: the states are present and vestigial.
        {"sting", {"present", "vestigial"}, {0, 0, 0, 0, 1}},
        // No label: named by its number, states by their symbols, 1 never
        // observed alone.
        {"char 4", {"0", "2"}, {0, X, 1, X, X}}},
       {}},
      // A TAXA block; CHARLABELS and STATELABELS; MISSING=N, GAP=~ and
      // MATCHCHAR=. (a dot repeats the first taxon's state).
      {"wasps.nex",
       {"Vespa crabro", "Vespula vulgaris", "Polistes dominula", "Dolichovespula media"},
       {{"body size", {"small", "large"}, {1, 0, 1, 0}},
        {"colour", {"yellow", "red"}, {1, 1, X, 0}},
        {"nest material", {"0", "1"}, {0, X, 1, 0}}},
       {}},
      // An interleaved matrix in two pages; RESPECTCASE keeps a and A apart.
      {"ants_interleaved.nex",
       {"Formica rufa", "Lasius niger", "Myrmica rubra"},
       {{"char 1", {"a", "A"}, {0, 1, 0}},
        {"char 2", {"a", "A"}, {1, 1, 0}},
        {"char 3", {"b"}, {0, 0, 0}},
        {"char 4", {"B"}, {0, X, X}},
        {"char 5", {"b", "B"}, {1, 0, 1}},
        {"char 6", {"a", "A"}, {0, 1, X}}},
       {}},
      // DNA: each base is a state, in the order A C G T; the ambiguity codes
      // R and N leave the species out.
      {"wrens_dna.nex",
       {"Troglodytes troglodytes", "Troglodytes aedon", "Cistothorus palustris",
        "Thryothorus ludovicianus"},
       {{"char 1", {"A", "G"}, {0, 0, 1, 0}},
        {"char 2", {"C", "T"}, {0, 0, 0, 1}},
        {"char 3", {"G"}, {0, 0, X, X}},
        {"char 4", {"T"}, {0, 0, 0, X}},
        {"char 5", {"A", "G"}, {0, 1, X, 0}}},
       {}},
      // Two CHARACTERS blocks linked to one TAXA block: the first is weighed.
      {"two_blocks.nex",
       {"Syrphus ribesii", "Eristalis tenax", "Volucella zonaria"},
       {{"abdomen bands", {"0", "1"}, {1, 1, 0}}, {"face colour", {"0", "1"}, {0, 1, 1}}},
       {"2 character blocks: only the first (\"morphology\") is weighed"}},
  };
  return cases;
}

void expect_study(const Study& study, const GoodCase& expected) {
  EXPECT_EQ(study.species, expected.species);
  EXPECT_EQ(study.notes, expected.notes);
  ASSERT_EQ(study.characters.size(), expected.characters.size());
  for (std::size_t c = 0; c < expected.characters.size(); ++c) {
    const Character& got = study.characters[c];
    const ExpectedCharacter& want = expected.characters[c];
    SCOPED_TRACE("character " + std::to_string(c + 1));
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.kind, CharacterKind::discrete);
    EXPECT_EQ(got.discrete.states, want.states);
    EXPECT_EQ(got.discrete.state_of, want.state_of);
    EXPECT_TRUE(got.unreadable.empty());
  }
}

TEST(NexusReader, ReadsTheFixturesAsWorkedOutByHand) {
  for (const GoodCase& expected : good_cases()) {
    SCOPED_TRACE(expected.file);
    expect_study(read_nexus(fixture(expected.file)), expected);
  }
}

TEST(NexusReader, ByteOrderMarkAndCarriageReturnsChangeNothing) {
  const GoodCase& bees = good_cases().front();
  std::string crlf = "\xEF\xBB\xBF";
  for (const char c : fixture(bees.file))
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expect_study(read_nexus(crlf), bees);
}

struct BadCase {
  const char* what;
  std::string content;
  std::int64_t line;
  std::string message;  // the whole message, or its start when NCL's text follows
  bool ncl_text_follows = false;
};

const std::string kCannotRead = "the NEXUS file cannot be read: ";

std::vector<BadCase> bad_cases() {
  return {
      {"empty file", "", 0, "the file is empty"},
      {"blanks only", " \n\n", 0, "not a NEXUS file: it does not start with #NEXUS"},
      {"a CSV table", "species,colour\nApis,red\n", 1,
       "not a NEXUS file: it does not start with #NEXUS"},
      {"header late", "\n\n  Apis 01\n#NEXUS\n", 3,
       "not a NEXUS file: it does not start with #NEXUS"},
      {"no character block", "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=2; TAXLABELS A B; END;\n", 0,
       "the NEXUS file has no DATA or CHARACTERS block: no character to weigh"},
      {"only trees", "#NEXUS\nBEGIN TREES; TREE t = (A,B); END;\n", 0,
       "the NEXUS file has no DATA or CHARACTERS block: no character to weigh"},
      {"a bad state", fixture("syntax_error.nex"), 7,
       kCannotRead + "Error reading character 2 for taxon 2", true},
      {"no END", "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=1 NCHAR=1;\nMATRIX A 0;\n", 5, kCannotRead,
       true},
      {"a taxon without a row",
       "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=3; TAXLABELS A B C; END;\n"
       "BEGIN CHARACTERS; DIMENSIONS NCHAR=1;\nMATRIX A 0 B 1\n;\nEND;\n",
       5, kCannotRead, true},
      {"unclosed comment", "#NEXUS\nBEGIN DATA;\n[ never closed\nDIMENSIONS NTAX=1 NCHAR=1;\n", 5,
       kCannotRead + "Unexpected end-of-file", true},
      {"CONTINUOUS", fixture("continuous.nex"), 5,
       "the character block is CONTINUOUS, one value a taxon: the continuous method needs the "
       "measurements of "
       "every specimen, so give them as a specimen table, one row per specimen and a column per "
       "measurement: "
       "taxweight weigh specimens.csv"},
      // NCL handles these badly (a failed internal check that ends the
      // program, taxa dropped without being freed): refused before it sees them.
      {"ELIMINATE before DIMENSIONS", "#NEXUS\nBEGIN CHARACTERS;\nELIMINATE 2;\nEND;\n", 3,
       "ELIMINATE comes before the block's DIMENSIONS"},
      {"a second DIMENSIONS",
       "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=3;\nDIMENSIONS NTAX=2 NCHAR=3;\nEND;\n", 4,
       "the block has a second DIMENSIONS command"},
      {"LINK after DIMENSIONS",
       "#NEXUS\nBEGIN TAXA; TITLE t; DIMENSIONS NTAX=1; TAXLABELS A; END;\nBEGIN DATA;\nDIMENSIONS "
       "NTAX=1 NCHAR=1;\n"
       "LINK TAXA=t;\nMATRIX A 0;\nEND;\n",
       5, "LINK comes after the block's DIMENSIONS"},
      {"a MISSING symbol outside ASCII",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=1;\nFORMAT MISSING=\xC2\xBF;\nMATRIX A 0; "
       "END;\n",
       3,
       "the FORMAT command has a character outside printable ASCII: state symbols must be ASCII "
       "characters"},
      {"a quoted state set not closed",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2;\nMATRIX a 0\n'{01';\nEND;\n", 4,
       "the MATRIX has a quoted set of states that is not closed: {01"},
      {"an empty comment in ( )",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2;\nMATRIX\na 0(0[]1);\nEND;\n", 4,
       "the MATRIX has a comment inside ( ): NCL cannot read it there"},
      // NCL reads a ( ) set past the semicolon, and meets the comment there.
      {"an empty comment past an open (",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2;\nMATRIX a 0(0;\n[]);\nEND;\n", 4,
       "the MATRIX has a comment inside ( ): NCL cannot read it there"},
      {"DATATYPE=MIXED",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2;\nFORMAT "
       "DATATYPE=MIXED(STANDARD:1,DNA:2);\nMATRIX A 0A; END;\n",
       3, kCannotRead + "MIXED is not a valid DATATYPE", true},
      // The first character block decides, even when a discrete one follows.
      {"CONTINUOUS first",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=1;\nFORMAT DATATYPE = Continuous; MATRIX A "
       "1.5; END;\n"
       "BEGIN CHARACTERS; DIMENSIONS NCHAR=1; MATRIX A 0; END;\n",
       3, "the character block is CONTINUOUS", true},
  };
}

// Dimensions no file of this size can fill: NCL would reserve room for them
// before it finds out.
std::vector<BadCase> oversized_cases() {
  return {
      {"NTAX in a TAXA block",
       "#NEXUS\nBEGIN TAXA;\nDIMENSIONS NTAX=2000000000;\nTAXLABELS A B;\nEND;\n", 3,
       "DIMENSIONS declares NTAX=2000000000, more taxa than a file of 67 bytes can hold"},
      {"NCHAR", "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=99999999999; MATRIX A 0 B 1; END;\n",
       2,
       "DIMENSIONS declares NCHAR=99999999999, more characters than a file of 77 bytes can hold"},
      // NCL reserves room at each NTAX it reads: the largest one counts.
      {"NTAX twice",
       "#NEXUS\nBEGIN TAXA;\nDIMENSIONS NTAX=99999999999 NTAX=2;\nTAXLABELS A B;\nEND;\n", 3,
       "DIMENSIONS declares NTAX=99999999999, more taxa than a file of 75 bytes can hold"},
      // Far past 64 bits, with leading zeros as NCL reads them.
      {"NTAX past 64 bits",
       "#NEXUS\nBEGIN TAXA;\nDIMENSIONS "
       "NTAX=00000000000000000000000000000000000018446744073709551630;\nEND;\n",
       3,
       "DIMENSIONS declares NTAX=18446744073709551630, more taxa than a file of 98 bytes can hold"},
      // Each fits alone; the matrix they make does not.
      {"NTAX times NCHAR",
       "#NEXUS\nBEGIN DATA;\nDIMENSIONS NCHAR=9 NEWTAXA NTAX=9;\nMATRIX A 0 B 1; END;\n", 3,
       "DIMENSIONS declares 9 taxa of 9 characters, more cells than a file of 75 bytes can hold"},
      // NCHAR with the taxa of the TAXA block before it.
      {"NCHAR with a TAXA block",
       "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=10; END;\nBEGIN CHARACTERS;\nDIMENSIONS NCHAR=10; "
       "END;\n",
       4,
       "DIMENSIONS declares 10 taxa of 10 characters, more cells than a file of 88 bytes can hold"},
  };
}

void expect_refused(const BadCase& bad) {
  SCOPED_TRACE(bad.what);
  try {
    read_nexus(bad.content);
    ADD_FAILURE() << "read without an error";
  } catch (const DataFileError& error) {
    EXPECT_EQ(error.line(), bad.line);
    const std::string message = error.what();
    if (bad.ncl_text_follows) {
      EXPECT_EQ(message.substr(0, bad.message.size()), bad.message) << message;
      EXPECT_GT(message.size(), bad.message.size()) << message;
    } else {
      EXPECT_EQ(message, bad.message);
    }
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

TEST(NexusReader, RefusesFilesThatCannotBeUsedWithTheLineOfTheFault) {
  for (const BadCase& bad : bad_cases()) expect_refused(bad);
}

TEST(NexusReader, RefusesDimensionsTheFileCannotHold) {
  for (const BadCase& bad : oversized_cases()) expect_refused(bad);
}

// NCL's time grows with the square of the blocks it keeps: a thousand are
// read, one more is refused.
TEST(NexusReader, ReadsAThousandBlocksAndNoMore) {
  const std::string data = "BEGIN DATA; DIMENSIONS NTAX=1 NCHAR=1; MATRIX a 0; END;\n";
  std::string text = "#NEXUS\n";
  for (int i = 0; i < 1000; ++i) text += data;
  EXPECT_EQ(read_nexus(text).notes,
            std::vector<std::string>{
                "1000 character blocks: only the first (the DATA block) is weighed"});
  expect_refused({"a thousand and one", text + data, 1002,
                  "the file has more than 1000 TAXA, DATA and CHARACTERS blocks"});
}

// NCL 2.1 reads on past the semicolon that ends the last list of
// STATELABELS unless a comma comes before it; the reader gives NCL the comma,
// so both forms read alike, and a semicolon in a comment or a quoted state
// name is not taken for the end.
TEST(NexusReader, StatelabelsInBothForms) {
  const std::string head = "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=3 NCHAR=2;\n";
  const std::string tail = "\nMATRIX A 00 B 11 C 10;\nEND;\n";
  for (const std::string labels :
       {"STATELABELS 1 small large, 2 black red;", "STATELABELS 1 small large, 2 black red, ;",
        "STATELABELS 1 small large [;], 2 black\n red ;",
        "STATELABELS 1 small large, 2 black 'red;';"}) {
    const Study study = read_nexus(head + labels + tail);
    ASSERT_EQ(study.characters.size(), 2u) << labels;
    EXPECT_EQ(study.characters[0].discrete.states, (std::vector<std::string>{"small", "large"}))
        << labels;
    const std::string red = labels.find("'red;'") != std::string::npos ? "red;" : "red";
    EXPECT_EQ(study.characters[1].discrete.states, (std::vector<std::string>{"black", red}))
        << labels;
  }
  // The line of a later fault stays that of the file.
  try {
    read_nexus(head + "STATELABELS 1 small large;\nMATRIX A 0x B 11 C 10;\nEND;\n");
    FAIL() << "read without an error";
  } catch (const DataFileError& error) {
    EXPECT_EQ(error.line(), 4) << error.what();
  }
}

// NCL echoes the bytes it stumbles on; the message keeps valid UTF-8 and
// stands for the rest with '?'.
TEST(NexusReader, MessagesKeepValidUtf8AndReplaceTheRest) {
  try {
    read_nexus(
        "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=1;\nMATRIX 'Bombus \xC3\xA9t\xE9' \x01 B 1; "
        "END;\n");
    FAIL() << "read without an error";
  } catch (const DataFileError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("Bombus \xC3\xA9t?"), std::string::npos) << message;
    EXPECT_EQ(message.find('\x01'), std::string::npos) << message;
  }
}

// Hostile bytes end in a DataFileError, never in a crash or another
// exception: NUL bytes in a name, a cell and a command, controls in NCL's
// echo of a token, and deep nesting of comments and brackets.
TEST(NexusReader, HostileBytesEndInADataFileError) {
  const std::vector<std::string> hostile = {
      std::string("#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=1; MATRIX A\0B 0 B 1; END;\n", 62),
      std::string("#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=1; MATRIX A \0 B 1; END;\n", 62),
      std::string("#NEXUS\nBEGIN DATA; DIMEN\0SIONS NTAX=2 NCHAR=1; MATRIX A 0 B 1; END;\n", 63),
      "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=1; MATRIX A \x01\x1b[2J B 1; END;\n",
      "#NEXUS\n" + std::string(100000, '[') + std::string(100000, ']') + "\nBEGIN DATA;",
      "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=1; MATRIX A " + std::string(100000, '(') +
          "0;END;\n",
      "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=1; MATRIX A {" + std::string(100000, '0') +
          "};END;\n",
  };
  for (const std::string& bytes : hostile) {
    SCOPED_TRACE(bytes.substr(0, 80));
    try {
      const Study study = read_nexus(bytes);
      for (const Character& character : study.characters) {
        EXPECT_EQ(character.discrete.state_of.size(), study.species.size());
      }
    } catch (const DataFileError& error) {
      EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
  }
}

// NCL writes status lines, warnings and notices of skipped blocks to the
// standard streams unless told not to; bees.nex provokes all three.
TEST(NexusReader, NclSaysNothingOnEitherStream) {
  std::vector<std::string> inputs;
  for (const GoodCase& good : good_cases()) inputs.push_back(fixture(good.file));
  for (const BadCase& bad : bad_cases()) inputs.push_back(bad.content);
  for (const std::string& input : inputs) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
      read_nexus(input);
    } catch (const DataFileError&) {
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << input.substr(0, 80);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << input.substr(0, 80);
  }
}

// A generated matrix, written out in one block and interleaved: both
// readings must give the states the generator chose, found by the rule
// (observed states in symbol order) from the generator's own record.
TEST(NexusReader, GeneratedMatricesReadBackInBothLayouts) {
  const std::string symbols = "0123";
  const std::vector<std::string> left_out = {"?", "-", "(01)", "{23}"};
  test_support::SeededRandom random(20240613);
  const std::size_t taxa = 30, characters = 41, page = 7;
  std::vector<std::vector<std::string>> cells(taxa, std::vector<std::string>(characters));
  std::vector<std::vector<std::int32_t>> symbol_of(taxa, std::vector<std::int32_t>(characters, X));
  for (std::size_t t = 0; t < taxa; ++t) {
    for (std::size_t c = 0; c < characters; ++c) {
      const std::uint32_t pick = random.below(10);
      if (pick < 8) {
        symbol_of[t][c] = static_cast<std::int32_t>(pick % 4);
        cells[t][c] = symbols.substr(pick % 4, 1);
      } else {
        cells[t][c] = left_out[random.below(4)];
      }
    }
  }
  GoodCase expected{"generated", {}, {}, {}};
  for (std::size_t t = 0; t < taxa; ++t)
    expected.species.push_back("Taxon " + std::to_string(t + 1));
  for (std::size_t c = 0; c < characters; ++c) {
    std::set<std::int32_t> observed;
    for (std::size_t t = 0; t < taxa; ++t) {
      if (symbol_of[t][c] != X) observed.insert(symbol_of[t][c]);
    }
    ExpectedCharacter character{"char " + std::to_string(c + 1), {}, {}};
    for (const std::int32_t s : observed)
      character.states.push_back(symbols.substr(static_cast<std::size_t>(s), 1));
    for (std::size_t t = 0; t < taxa; ++t) {
      const std::int32_t s = symbol_of[t][c];
      character.state_of.push_back(
          s == X ? X
                 : static_cast<std::int32_t>(std::distance(observed.begin(), observed.find(s))));
    }
    expected.characters.push_back(character);
  }

  for (const bool interleaved : {false, true}) {
    SCOPED_TRACE(interleaved ? "interleaved" : "one block");
    std::string text = "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=" + std::to_string(taxa) +
                       " NCHAR=" + std::to_string(characters) + ";\nFORMAT SYMBOLS=\"" + symbols +
                       "\" GAP=-" + (interleaved ? " INTERLEAVE" : "") + ";\nMATRIX\n";
    const std::size_t width = interleaved ? page : characters;
    for (std::size_t first = 0; first < characters; first += width) {
      for (std::size_t t = 0; t < taxa; ++t) {
        text += "'Taxon " + std::to_string(t + 1) + "' ";
        for (std::size_t c = first; c < std::min(characters, first + width); ++c)
          text += cells[t][c];
        text += '\n';
      }
    }
    text += ";\nEND;\n";
    expect_study(read_nexus(text), expected);
  }
}

}  // namespace
}  // namespace taxweight::datafile
