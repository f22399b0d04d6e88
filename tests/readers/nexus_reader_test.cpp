// Tests of the NEXUS reader: matrices a taxonomist would recognise, written
// as the common programs write them, with the study (and the warnings) each
// must give worked out by hand, and the files it must refuse.
#include "readers/nexus/nexus_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "study/data_file_error.h"
#include "tests/support/seeded_random.h"

namespace taxweight::datafile {
namespace {

// The cells without a state, as the reader tells them apart.
constexpr std::int32_t M = DiscreteData::kMissing;
constexpr std::int32_t G = DiscreteData::kGap;
constexpr std::int32_t P = DiscreteData::kPolymorphic;
constexpr std::int32_t U = DiscreteData::kUncertain;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TAXWEIGHT_NEXUS_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "no fixture " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kContinuousPart =
    "a CONTINUOUS character of DATATYPE=MIXED, one value a taxon: the continuous method needs "
    "the measurements of every specimen, as a specimen table gives them";

struct ExpectedCharacter {
  std::string name;
  std::vector<std::string> states;
  std::vector<std::int32_t> state_of;
  bool eliminated = false;
  // A CONTINUOUS part of DATATYPE=MIXED: no states, unreadable.
  CharacterKind kind = CharacterKind::discrete;
  bool excluded = false;  // by the EXSET in force
};

struct GoodCase {
  const char* file;
  std::vector<std::string> species;
  std::vector<ExpectedCharacter> characters;
  std::vector<std::string> notes;
  std::vector<Warning> warnings = {};
  std::string text = "";  // the file itself, when it is not a fixture
};

std::string content_of(const GoodCase& good) {
  return good.text.empty() ? fixture(good.file) : good.text;
}

// Each expectation is read off the fixture's matrix: a cell's state is its
// symbol's place among the states observed in that column, in the order of
// the SYMBOLS list; ? is M, the gap G, a ( ) set P and a { } set U.
const std::vector<GoodCase>& good_cases() {
  static const std::vector<GoodCase> cases = {
      // CHARSTATELABELS, names and states of the matrix; missing, gap,
      // polymorphic and uncertain cells; comments everywhere; TREES,
      // ASSUMPTIONS and MESQUITE blocks skipped.
      {"bees.nex",
       {"Apis mellifera", "Bombus terrestris", "Xylocopa violacea", "Halictus d'Orbignyi",
        "Melipona beecheii"},
       {{"tongue length", {"short", "long"}, {1, 1, 0, 0, 1}},
        {"pollen basket", {"absent", "present"}, {1, 1, 0, M, 1}},
        // "absent" is never observed: the states are present and vestigial.
        {"sting", {"present", "vestigial"}, {0, 0, 0, 0, 1}},
        // No label: named by its number, states by their symbols, 1 never
        // observed alone: 0, (01), 2, {12}, -.
        {"char 4", {"0", "2"}, {0, P, 1, U, G}}},
       {}},
      // A TAXA block; CHARLABELS and STATELABELS; MISSING=N, GAP=~ and
      // MATCHCHAR=. (a dot repeats the first taxon's state).
      {"wasps.nex",
       {"Vespa crabro", "Vespula vulgaris", "Polistes dominula", "Dolichovespula media"},
       {{"body size", {"small", "large"}, {1, 0, 1, 0}},
        {"colour", {"yellow", "red"}, {1, 1, G, 0}},
        {"nest material", {"0", "1"}, {0, M, 1, 0}}},
       {}},
      // An interleaved matrix in two pages; RESPECTCASE keeps a and A apart.
      {"ants_interleaved.nex",
       {"Formica rufa", "Lasius niger", "Myrmica rubra"},
       {{"char 1", {"a", "A"}, {0, 1, 0}},
        {"char 2", {"a", "A"}, {1, 1, 0}},
        {"char 3", {"b"}, {0, 0, 0}},
        {"char 4", {"B"}, {0, M, P}},
        {"char 5", {"b", "B"}, {1, 0, 1}},
        {"char 6", {"a", "A"}, {0, 1, G}}},
       {}},
      // DNA: each base is a state, in the order A C G T; the ambiguity codes
      // R (A or G) and N (any base) are uncertain.
      {"wrens_dna.nex",
       {"Troglodytes troglodytes", "Troglodytes aedon", "Cistothorus palustris",
        "Thryothorus ludovicianus"},
       {{"char 1", {"A", "G"}, {0, 0, 1, 0}},
        {"char 2", {"C", "T"}, {0, 0, 0, 1}},
        {"char 3", {"G"}, {0, 0, U, U}},
        {"char 4", {"T"}, {0, 0, 0, M}},
        {"char 5", {"A", "G"}, {0, 1, G, 0}}},
       {}},
      // Two CHARACTERS blocks linked to one TAXA block: the first is weighed.
      {"two_blocks.nex",
       {"Syrphus ribesii", "Eristalis tenax", "Volucella zonaria"},
       {{"abdomen bands", {"0", "1"}, {1, 1, 0}}, {"face colour", {"0", "1"}, {0, 1, 1}}},
       {"2 character blocks: only the first (\"morphology\") is weighed"}},

      // The dialects, each read with one warning at the line of the
      // construct.
      // TNT's export: no SYMBOLS, states up to 3, read as the digits 0-9.
      {"tnt_digits_without_symbols.nex",
       {"Carabus auratus", "Carabus violaceus", "Carabus nemoralis", "Carabus coriaceus"},
       {{"char 1", {"0", "1"}, {0, 0, 1, 1}},
        {"char 2", {"1"}, {0, 0, P, U}},
        {"char 3", {"0", "1", "3"}, {0, 2, 2, 1}},
        {"char 4", {"1", "2"}, {1, 1, G, 0}},
        {"char 5", {"0"}, {0, M, 0, 0}}},
       {},
       {{8,
         "FORMAT gives no SYMBOLS and the MATRIX has state \"2\": the digits 0 to 9 are read "
         "as states, as SYMBOLS=\"0123456789\""}}},
      // PAUP's, edited: SYMBOLS="0123" without the 4 and 5 of the matrix, a
      // "-" with no GAP=, and an ELIMINATEd character.
      {"paup_symbols_left_out.nex",
       {"Cicindela campestris", "Cicindela hybrida", "Cylindera germanica", "Calomera littoralis"},
       {{"pronotum", {"narrow", "broad"}, {0, 1, 0, 1}},
        {"elytra", {"striate", "punctate", "granulate", "tuberculate"}, {0, 2, 1, 3}},
        {"antennae", {"short", "long"}, {0, G, 1, 1}, true},
        {"legs", {"2", "5"}, {0, 1, M, P}}},
       {},
       {{15,
         "the MATRIX has \"-\" and FORMAT declares no GAP: \"-\" is read as the gap, as "
         "GAP=-"},
        {15,
         "SYMBOLS=\"0123\" leaves out states \"4\" and \"5\", which the MATRIX has: read "
         "as SYMBOLS=\"012345\""}}},
      // MrBayes's total evidence: DATATYPE=MIXED, interleaved, each part by
      // its datatype (R and N uncertain bases); a [[ ]] comment before END.
      {"mrbayes_total_evidence.nex",
       {"Scincus scincus", "Eumeces schneideri", "Chalcides ocellatus", "Trachylepis vittata"},
       {{"char 1", {"0", "1", "2"}, {0, 1, 2, U}},
        {"char 2", {"1"}, {0, 0, P, 0}},
        {"char 3", {"0", "2"}, {1, M, 0, 0}},
        {"char 4", {"A", "G"}, {0, 0, 0, 1}},
        {"char 5", {"C"}, {0, 0, 0, 0}},
        {"char 6", {"G"}, {0, 0, G, 0}},
        {"char 7", {"T"}, {0, 0, 0, 0}},
        {"char 8", {"A"}, {0, U, 0, 0}},
        {"char 9", {"C"}, {0, 0, U, M}}},
       {},
       {{7,
         "DATATYPE=MIXED is read part by part, each weighed by its datatype: STANDARD 1-3, "
         "DNA 4-9"},
        {28,
         "a comment opens with \"[[\": it is read to its matching \"]\", as NEXUS nests "
         "comments"}}},
      // MacClade's older files: SYMBOLS without quotes, TRANSPOSE=NO.
      {"macclade_unquoted_symbols.nex",
       {"Ophrys apifera", "Ophrys insectifera", "Orchis militaris"},
       {{"lip shape", {"lobed", "fringed"}, {0, 1, 0}},
        {"spur", {"absent"}, {0, 0, M}},
        {"sepal colour", {"pink", "white"}, {1, 0, 0}}},
       {},
       {{15,
         "TRANSPOSE=NO is read as no TRANSPOSE: NEXUS knows only the word alone, which says "
         "yes"},
        {15, "SYMBOLS=0 1 2 is not quoted: read as SYMBOLS=\"0 1 2\""}}},
      // Gaps written as dots under GAP=-, the first taxon's among them, and
      // ? under MISSING=N.
      {"dna_dots_for_gaps.nex",
       {"Pieris rapae", "Pieris napi", "Anthocharis cardamines", "Gonepteryx rhamni"},
       {{"char 1", {"A"}, {0, 0, 0, M}},
        {"char 2", {"C"}, {0, 0, 0, 0}},
        {"char 3", {"G"}, {0, 0, M, 0}},
        {"char 4", {"T"}, {G, G, 0, 0}},
        {"char 5", {"T"}, {0, G, 0, 0}},
        {"char 6", {"A", "G"}, {0, 0, 1, 1}}},
       {},
       {{9,
         "the MATRIX has \".\" in the first taxon's row, where it cannot be the match "
         "character, and FORMAT declares GAP=-: \".\" is read as the gap too; declare "
         "MATCHCHAR=. or GAP=. in FORMAT to say which"},
        {12,
         "the MATRIX has \"?\" and FORMAT declares MISSING=N: \"?\" is read as missing "
         "too"}}},
      // Dots for the first taxon's bases, with no MATCHCHAR, none in its
      // row: read as matches. The rows spelt out are ACGTTA, ACATTG,
      // AT-TTA and GCGTT?.
      {"dna_dots_for_matches.nex",
       {"Polyommatus icarus", "Lycaena phlaeas", "Celastrina argiolus", "Plebejus argus"},
       {{"char 1", {"A", "G"}, {0, 0, 0, 1}},
        {"char 2", {"C", "T"}, {0, 0, 1, 0}},
        {"char 3", {"A", "G"}, {1, 0, G, 1}},
        {"char 4", {"T"}, {0, 0, 0, 0}},
        {"char 5", {"T"}, {0, 0, 0, 0}},
        {"char 6", {"A", "G"}, {0, 1, 0, M}}},
       {},
       {{9,
         "the MATRIX has \".\", never in the first taxon's row, and FORMAT declares no "
         "MATCHCHAR: \".\" is read as the match character, the first taxon's state; declare "
         "MATCHCHAR=. or GAP=. in FORMAT to say which"}}},
      // Taxon names with a subgenus in parentheses, unquoted: each read as
      // one name, up to its blank.
      {"bats_subgenus_names.nex",
       {"Artibeus (Artibeus)", "Artibeus (Dermanura)", "Carollia perspicillata",
        "Sturnira (Corvira)"},
       {{"noseleaf shape", {"0", "1"}, {0, 0, 1, 1}},
        {"uropatagium", {"0", "1"}, {1, 1, 0, 0}},
        {"tail", {"0", "1", "2"}, {0, 1, 2, M}},
        {"upper incisors", {"0", "1", "2"}, {1, 2, 0, 1}}},
       {},
       {{9,
         "the taxon name \"Artibeus_(Artibeus)\" in the MATRIX holds \"(\" and no quotes, where "
         "NEXUS ends a name: read as one name, \"Artibeus (Artibeus)\", as the common programs "
         "read it (and 2 more such names); quote such names to say so"}}},
      // Hyphens in names, unquoted in TAXLABELS and in the pages of an
      // interleaved matrix. The rows: ACGTTA, ACTTCA and GC-TTG.
      {"hyphenated_names.nex",
       {"Hyla-arborea", "Rana temporaria", "Bufo-bufo-1"},
       {{"char 1", {"A", "G"}, {0, 0, 1}},
        {"char 2", {"C"}, {0, 0, 0}},
        {"char 3", {"G", "T"}, {0, 1, G}},
        {"char 4", {"T"}, {0, 0, 0}},
        {"char 5", {"C", "T"}, {1, 0, 1}},
        {"char 6", {"A", "G"}, {0, 0, 1}}},
       {},
       {{6,
         "the taxon name \"Hyla-arborea\" in TAXLABELS holds \"-\" and no quotes, where NEXUS "
         "ends a name: read as one name, \"Hyla-arborea\", as the common programs read it (and "
         "1 more such name); quote such names to say so"},
        {12,
         "the taxon name \"Hyla-arborea\" in the MATRIX holds \"-\" and no quotes, where NEXUS "
         "ends a name: read as one name, \"Hyla-arborea\", as the common programs read it (and "
         "1 more such name); quote such names to say so"}}},
      // Mesquite's CONTINUOUS matrix before the STANDARD one: listed, and
      // the second weighed.
      {"mesquite_continuous_first.nex",
       {"Halictus rubicundus", "Lasioglossum calceatum", "Sphecodes albilabris"},
       {{"metasoma colour", {"black", "red"}, {0, 0, 1}},
        {"scopa", {"absent", "present"}, {1, 1, 0}},
        {"hind tibial spur", {"pectinate", "toothed"}, {0, 1, M}}},
       {"2 character blocks: only the second (\"Morphology\") is weighed"},
       {{16,
         "the CHARACTERS block \"Body measurements\" from line 12 is CONTINUOUS, one value a "
         "taxon, and is not weighed: the continuous method needs the measurements of every "
         "specimen, as a specimen table gives them"}}},
      // Mesquite's EXSET * of characters 2 and 4, for the block by its title.
      {"mesquite_exset.nex",
       {"Bombus terrestris", "Bombus lapidarius", "Bombus pascuorum", "Psithyrus vestalis"},
       {{"tail colour", {"white", "red"}, {0, 1, 0, 0}},
        {"corbicula", {"present", "absent"}, {0, 0, M, 1}, false, CharacterKind::discrete, true},
        {"pile length", {"short", "long"}, {0, 0, 1, 1}},
        {"collar band", {"absent", "present"}, {1, 0, 0, 1}, false, CharacterKind::discrete, true}},
       {}},
      // An empty CHARACTERS block before the DATA block, as an alignment
      // editor writes one: skipped.
      {"an empty CHARACTERS block first",
       {"Apis", "Bombus"},
       {{"char 1", {"0"}, {0, 0}}, {"char 2", {"0", "1"}, {1, 0}}},
       {},
       {{2, "the CHARACTERS block from line 2 has no MATRIX: it is skipped"}},
       "#NEXUS\nBEGIN CHARACTERS;\nEND;\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nApis "
       "01\nBombus 00\n;\nEND;\n"},
      // A later block with a state the survey cannot read: skipped, the
      // first weighed.
      {"a later block with a state outside SYMBOLS",
       {"Apis", "Bombus"},
       {{"char 1", {"0"}, {0, 0}}, {"char 2", {"0", "1"}, {1, 0}}},
       {},
       {{11,
         "the DATA block from line 8 cannot be read, and is skipped: state \"x\" is not in "
         "SYMBOLS=\"01\": add it to SYMBOLS in FORMAT"}},
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nApis 01\nBombus 00\n;\nEND;\n"
       "BEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nFORMAT SYMBOLS=\"01\";\nMATRIX\nApis 0x\nBombus "
       "11\n;\nEND;\n"},
      // A CONTINUOUS part of DATATYPE=MIXED: listed, unreadable.
      {"mixed_continuous_part.nex",
       {"Triturus cristatus", "Lissotriton vulgaris", "Ichthyosaura alpestris"},
       {{"crest", {"0", "1"}, {1, 0, 0}},
        {"dorsal stripe", {"0", "1"}, {0, 1, 0}},
        {"snout vent length", {}, {}, false, CharacterKind::continuous},
        {"tail ratio", {}, {}, false, CharacterKind::continuous},
        {"toe tips", {"0", "1"}, {0, 1, 1}}},
       {},
       {{6,
         "DATATYPE=MIXED is read part by part, each weighed by its datatype: STANDARD 1-2 5; "
         "the CONTINUOUS characters 3-4, one value a taxon, are listed and not weighed"}}},

      // Smaller ones, the file written out here. A [[ ]] comment before the
      // END of a TAXA block, where NCL would lose the END and read the
      // CHARACTERS block as part of it.
      {"[[ in TAXA",
       {"Apis", "Bombus"},
       {{"char 1", {"0", "1"}, {0, 1}}, {"char 2", {"1"}, {0, 0}}},
       {},
       {{5,
         "a comment opens with \"[[\": it is read to its matching \"]\", as NEXUS nests "
         "comments"}},
       "#NEXUS\nBEGIN TAXA;\nDIMENSIONS NTAX=2;\nTAXLABELS Apis Bombus;\n[[ checked ]]\nEND;\n"
       "BEGIN CHARACTERS;\nDIMENSIONS NCHAR=2;\nMATRIX\nApis 01\nBombus 11\n;\nEND;\n"},
      // LABELS=NO: rows without names, the taxa named by their numbers.
      {"LABELS=NO",
       {"1", "2"},
       {{"char 1", {"0", "1"}, {0, 1}}, {"char 2", {"1"}, {0, 0}}, {"char 3", {"0"}, {0, 0}}},
       {},
       {{4, "LABELS=NO is read as NOLABELS: NEXUS knows only the word alone, which says yes"}},
       "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=3;\nFORMAT LABELS=NO;\nMATRIX\n010\n110\n;"
       "\nEND;\n"},
      // RESPECTCASE=NO: a and A are one state, named in capitals.
      {"RESPECTCASE=NO",
       {"Apis", "Bombus"},
       {{"char 1", {"A"}, {0, 0}}, {"char 2", {"B"}, {0, 0}}},
       {},
       {{4,
         "RESPECTCASE=NO is read as no RESPECTCASE: NEXUS knows only the word alone, which "
         "says yes"}},
       "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=2;\nFORMAT SYMBOLS=\"ab\" RESPECTCASE=NO;"
       "\nMATRIX\nApis aB\nBombus Ab\n;\nEND;\n"},
      // "-" where GAP=~ is declared: a gap too.
      {"- beside GAP=~",
       {"Apis", "Bombus"},
       {{"char 1", {"0"}, {0, G}}, {"char 2", {"1"}, {G, 0}}},
       {},
       {{6, "the MATRIX has \"-\" and FORMAT declares GAP=~: \"-\" is read as the gap too"}},
       "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=2;\nFORMAT GAP=~;\nMATRIX\nApis 0-\nBombus "
       "~1\n;\nEND;\n"},
      // What is declared needs no mend: a range of SYMBOLS, and MISSING in
      // the other case (NCL ignores case without RESPECTCASE).
      {"a range of SYMBOLS, MISSING=n",
       {"Apis", "Bombus"},
       {{"char 1", {"0", "2"}, {0, 1}}, {"char 2", {"3"}, {0, M}}, {"char 3", {"1"}, {M, 0}}},
       {},
       {},
       "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=3;\nFORMAT SYMBOLS=\"0~3\" MISSING=n;\n"
       "MATRIX\nApis 03N\nBombus 2n1\n;\nEND;\n"},
      // An equate or a set that names one state is that state; one of
      // several is polymorphic ( ) or uncertain { } as it is written.
      {"EQUATE",
       {"Apis", "Bombus"},
       {{"char 1", {"0", "1"}, {0, 1}},
        {"char 2", {"2"}, {P, 0}},
        {"char 3", {"1", "2"}, {1, 0}},
        {"char 4", {"2"}, {U, 0}}},
       {},
       {},
       "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=4;\nFORMAT SYMBOLS=\"012\" EQUATE=\"A=(01) "
       "B={12} C=2\";\nMATRIX\nApis 0A(2)B\nBombus 1C{1}2\n;\nEND;\n"},
      // NCL stops reading at a [&LEAVE] between blocks, and so does the
      // survey: the broken block after it is not read.
      {"[&LEAVE]",
       {"Apis", "Bombus"},
       {{"char 1", {"0"}, {0, 0}}, {"char 2", {"1"}, {0, 0}}},
       {},
       {},
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nApis 01\nBombus 01\n;\nEND;\n"
       "[&LEAVE]\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nApis 0x\nBombus "
       "0\xe9\n;\nEND;\n"},
      // A transposed matrix, a row a character (its label the row's), with
      // states past 1 and no SYMBOLS.
      {"TRANSPOSE without SYMBOLS",
       {"Apis", "Bombus", "Xylocopa"},
       {{"1", {"0", "1", "2"}, {0, 1, 2}}, {"2", {"1", "3"}, {0, M, 1}}},
       {},
       {{7,
         "FORMAT gives no SYMBOLS and the MATRIX has state \"2\": the digits 0 to 9 are read "
         "as states, as SYMBOLS=\"0123456789\""}},
       "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=3; TAXLABELS Apis Bombus Xylocopa; END;\nBEGIN "
       "CHARACTERS;\nDIMENSIONS NCHAR=2;\nFORMAT TRANSPOSE;\nMATRIX\n1 012\n2 1?3\n;\nEND;\n"},
      // A dot with no GAP and no MATCHCHAR, outside the first taxon's row:
      // its state.
      {"a dot after the first row",
       {"A", "B"},
       {{"char 1", {"0"}, {0, 0}}, {"char 2", {"1"}, {0, 0}}},
       {},
       {{6,
         "the MATRIX has \".\", never in the first taxon's row, and FORMAT declares no "
         "MATCHCHAR: \".\" is read as the match character, the first taxon's state; declare "
         "MATCHCHAR=. or GAP=. in FORMAT to say which"}},
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nFORMAT SYMBOLS=\"01\";\nMATRIX\nA 01\nB "
       ".1\n;\nEND;\n"},
      // U, the uracil of RNA, in DNA: read as T, in a whole DNA block and in
      // the DNA part of DATATYPE=MIXED, in either case and in a set.
      {"U in DNA",
       {"Apis", "Bombus"},
       {{"char 1", {"A", "T"}, {0, 1}}, {"char 2", {"C"}, {0, 0}}, {"char 3", {"T"}, {0, 0}}},
       {},
       {{5, "the MATRIX has \"U\" in DNA characters: \"U\" is read as \"T\", the same base"}},
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=3;\nFORMAT DATATYPE=DNA;\nMATRIX\nApis "
       "ACU\nBombus uCT\n;\nEND;\n"},
      {"U in a DNA part",
       {"Apis", "Bombus", "Xylocopa"},
       {{"char 1", {"0", "1"}, {0, 1, 1}},
        {"char 2", {"0", "1"}, {1, 0, 1}},
        {"char 3", {"A", "T"}, {0, 1, U}},
        {"char 4", {"C", "T"}, {0, 0, 1}}},
       {},
       {{3,
         "DATATYPE=MIXED is read part by part, each weighed by its datatype: STANDARD 1-2, "
         "DNA 3-4"},
        {6, "the MATRIX has \"U\" in DNA characters: \"U\" is read as \"T\", the same base"}},
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=3 NCHAR=4;\nFORMAT "
       "DATATYPE=MIXED(STANDARD:1-2,DNA:3-4);\nMATRIX\nApis 01AC\nBombus 10UC\nXylocopa "
       "11{au}U\n;\nEND;\n"},
      // A name that a set of states follows with no blank, which NCL reads
      // as NEXUS says, rows and all: no name to mend.
      {"a set right after a name",
       {"Apis", "Bombus"},
       {{"char 1", {"1"}, {P, 0}}, {"char 2", {"0", "1"}, {1, 0}}},
       {},
       {},
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nApis(01)1\nBombus 10\n;\nEND;\n"},
      // No SYMBOLS, and a "4" two lines before the first "2": the warning
      // names the state its line holds.
      {"no SYMBOLS, a higher state first",
       {"Apis", "Bombus", "Xylocopa"},
       {{"char 1", {"0", "2"}, {0, 0, 1}}, {"char 2", {"0", "4"}, {0, 1, 0}}},
       {},
       {{5,
         "FORMAT gives no SYMBOLS and the MATRIX has state \"4\": the digits 0 to 9 are read "
         "as states, as SYMBOLS=\"0123456789\""}},
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=3 NCHAR=2;\nMATRIX\nApis 00\nBombus 04\n\nXylocopa "
       "20\n;\nEND;\n"},
  };
  return cases;
}

void expect_warnings(const std::vector<Warning>& got, const std::vector<Warning>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t w = 0; w < want.size(); ++w) {
    EXPECT_EQ(got[w].line, want[w].line) << got[w].text;
    EXPECT_EQ(got[w].text, want[w].text);
  }
}

void expect_study(const Study& study, const GoodCase& expected) {
  EXPECT_EQ(study.species, expected.species);
  EXPECT_EQ(study.notes, expected.notes);
  expect_warnings(study.warnings, expected.warnings);
  ASSERT_EQ(study.characters.size(), expected.characters.size());
  for (std::size_t c = 0; c < expected.characters.size(); ++c) {
    const Character& got = study.characters[c];
    const ExpectedCharacter& want = expected.characters[c];
    SCOPED_TRACE("character " + std::to_string(c + 1));
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.eliminated, want.eliminated);
    EXPECT_EQ(got.excluded, want.excluded);
    EXPECT_EQ(got.discrete.states, want.states);
    EXPECT_EQ(got.discrete.state_of, want.state_of);
    if (want.kind == CharacterKind::continuous) {
      EXPECT_EQ(got.unreadable, kContinuousPart);
      // No measurement for any species.
      EXPECT_EQ(got.continuous.start, std::vector<std::size_t>(study.species.size() + 1, 0));
    } else {
      EXPECT_EQ(got.unreadable, "");
    }
  }
}

TEST(NexusReader, ReadsTheFixturesAsWorkedOutByHand) {
  for (const GoodCase& expected : good_cases()) {
    SCOPED_TRACE(expected.file);
    expect_study(read_nexus(content_of(expected)), expected);
  }
}

// A real matrix, as Debian ships it (tests/data/nexus/README.md): its taxa,
// its size, its INTERLEAVE=NO, and four of its columns read off the file.
TEST(NexusReader, ReadsTheMitesOfDebianAsPublished) {
  const Study study = read_nexus(fixture("mites.nex"));
  EXPECT_EQ(study.species,
            (std::vector<std::string>{"S. alpinus", "S. arenocolus", "S. ianus", "S. minutus",
                                      "S. pannonicus", "S. pictus", "S. pileatus", "S. sculptus",
                                      "L. caelatus", "P. kuehnelti", "E. hungaricus", "C. cymba"}));
  ASSERT_EQ(study.characters.size(), 79u);
  expect_warnings(study.warnings, {{5,
                                    "INTERLEAVE=NO is read as no INTERLEAVE: NEXUS knows "
                                    "only the word alone, which says yes"}});
  const std::vector<std::pair<std::size_t, ExpectedCharacter>> columns = {
      {1, {"char 1", {"2", "3"}, {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1}}},
      {2, {"char 2", {"0", "2", "3"}, {1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 0}}},
      {3, {"char 3", {"1", "3"}, {1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0}}},
      {6, {"char 6", {"0", "4", "6", "7"}, {1, 3, 3, 3, 3, 2, 0, 3, 3, 0, 3, 0}}},
  };
  for (const auto& [number, want] : columns) {
    const Character& got = study.characters[number - 1];
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.discrete.states, want.states) << want.name;
    EXPECT_EQ(got.discrete.state_of, want.state_of) << want.name;
  }
}

// Every fixture, dialects and mends included, reads alike with a UTF-8
// byte-order mark and CR LF line ends.
TEST(NexusReader, ByteOrderMarkAndCarriageReturnsChangeNothing) {
  for (const GoodCase& good : good_cases()) {
    SCOPED_TRACE(good.file);
    std::string crlf = "\xEF\xBB\xBF";
    for (const char c : content_of(good))
      crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    expect_study(read_nexus(crlf), good);
  }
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
      // A letter or sign outside SYMBOLS is no state the reader can guess.
      {"a letter outside SYMBOLS", fixture("syntax_error.nex"), 7,
       "state \"x\" is not in SYMBOLS=\"01\": add it to SYMBOLS in FORMAT"},
      {"a letter with no SYMBOLS",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=3;\nFORMAT MISSING=?;\nMATRIX\nA 01?\nB 2a1\n;"
       "\nEND;\n",
       6, "state \"a\" needs a SYMBOLS list: add SYMBOLS=\"012a\" to FORMAT"},
      {"a letter with no FORMAT",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nA 0b\nB 10\n;\nEND;\n", 4,
       "state \"b\" needs a SYMBOLS list: add FORMAT SYMBOLS=\"01b\"; before MATRIX"},
      // A name with a hyphen whose row reads neither as NCL reads the name
      // nor as one name: the name is the fault, not the taxon "us" that NCL
      // would meet further on.
      {"a hyphenated name in a row that reads neither way",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nApis 01\nBombus-bus 1\n;\nEND;\n",
       5,
       "the taxon name \"Bombus-bus\" holds \"-\" and no quotes, where NEXUS ends a name, and "
       "the MATRIX reads as NTAX rows of a name and NCHAR cells neither way: quote the names that "
       "hold punctuation"},
      // A dot in the first taxon's row repeats no state: a gap or missing.
      {"a dot in the first row with no GAP",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=4;\nFORMAT SYMBOLS=\"01\" "
       "INTERLEAVE;\nMATRIX\nA 01\nB .1\n\nA .0\nB 11\n;\nEND;\n",
       8,
       "\".\" in the MATRIX is neither a state nor declared, and stands in the first taxon's "
       "row, where it cannot be the match character: add GAP=. to FORMAT for a gap"},
      // Listed in no suggestion: the state "a" comes first, the byte E9 on.
      {"a letter and a byte past ASCII",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nA 0a\nB 1\xe9\n;\nEND;\n", 4,
       "state \"a\" needs a SYMBOLS list: add FORMAT SYMBOLS=\"01a\"; before MATRIX"},
      {"a control byte in a cell",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nA 01\nB 1\x7f\n;\nEND;\n", 5,
       "the MATRIX has a cell outside printable ASCII: state symbols must be ASCII characters"},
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
      // A comment in a set is no state of it: NCL's message, not one of "x".
      {"a comment in ( )",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2;\nFORMAT SYMBOLS=\"01\";\nMATRIX\na "
       "0(0[x]1);\nEND;\n",
       5, kCannotRead + "Error reading character 2 for taxon 1", true},
      // NCL reads a ( ) set past the semicolon, and meets the comment there.
      {"an empty comment past an open (",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=1 NCHAR=2;\nMATRIX a 0(0;\n[]);\nEND;\n", 4,
       "the MATRIX has a comment inside ( ): NCL cannot read it there"},
      // NCL fails its own checks on these, or reads on into memory.
      {"ELIMINATE with a stride NCL keeps for none",
       "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=2 NCHAR=3;\nELIMINATE 1-3\\4294967295;\nMATRIX\nA "
       "010\nB 011\n;\nEND;\n",
       4, kCannotRead + "NCL's internal check failed (stride !=UINT_MAX in AddRangeToSet)"},
      // The first block that can be weighed is the one weighed: when it is
      // broken, a sound one after it is not weighed in its place.
      {"the block to weigh broken, a sound one after it",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nApis 0x\nBombus 11\n;\nEND;\n"
       "BEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nApis 01\nBombus 11\n;\nEND;\n",
       4, "state \"x\" needs a SYMBOLS list: add FORMAT SYMBOLS=\"01x\"; before MATRIX"},
  };
}

// DATATYPE=MIXED as NCL's own checks would fail on it, or its CONTINUOUS
// part where the matrix does not hold the numbers: refused at the FORMAT
// line (the matrix line for the last).
std::vector<BadCase> mixed_cases() {
  const auto with_parts = [](const std::string& format) {
    return "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=3;\n" + format +
           "\nMATRIX\nA 0AC\nB 1GT\n;\nEND;\n";
  };
  return {
      {"a character left out", with_parts("FORMAT DATATYPE=MIXED(STANDARD:1-2);"), 3,
       "DATATYPE=MIXED leaves out character 3: every character needs a part"},
      {"a character twice", with_parts("FORMAT DATATYPE=MIXED(STANDARD:1-2,DNA:2-3);"), 3,
       "DATATYPE=MIXED puts character 2 in two parts"},
      {"past NCHAR", with_parts("FORMAT DATATYPE=MIXED(STANDARD:1,DNA:2-9);"), 3,
       "DATATYPE=MIXED names characters 2-9, outside NCHAR=3"},
      {"a range backwards", with_parts("FORMAT DATATYPE=MIXED(DNA:3-2,STANDARD:1);"), 3,
       "DATATYPE=MIXED has the range 3-2, which runs backwards"},
      {"a part of no datatype", with_parts("FORMAT DATATYPE=MIXED(STANDARD:1,CODON:2-3);"), 3,
       "DATATYPE=MIXED has a part of DATATYPE CODON: its parts can be STANDARD, DNA, RNA, "
       "NUCLEOTIDE, PROTEIN, RESTRICTION or CONTINUOUS"},
      {"characters by name", with_parts("FORMAT DATATYPE=MIXED(STANDARD:first,DNA:2-3);"), 3,
       "DATATYPE=MIXED names characters by \"first\": give them by number, as 1-3 or 4-."},
      {"not closed", with_parts("FORMAT DATATYPE=MIXED(STANDARD:1,DNA:2-3;"), 3,
       "DATATYPE=MIXED( ) is not closed"},
      {"two datatypes",
       with_parts("FORMAT DATATYPE=MIXED(STANDARD:1,DNA:2-3) DATATYPE=MIXED(STANDARD:1-3);"), 3,
       "FORMAT gives DATATYPE twice, one of them MIXED: give it once"},
      {"a second FORMAT", with_parts("FORMAT DATATYPE=MIXED(STANDARD:1,DNA:2-3);\nFORMAT GAP=-;"),
       4, "the block has a second FORMAT command, and DATATYPE=MIXED: give one"},
      {"before DIMENSIONS",
       "#NEXUS\nBEGIN DATA;\nFORMAT DATATYPE=MIXED(STANDARD:1,DNA:2-3);\nDIMENSIONS NTAX=2 "
       "NCHAR=3;\nMATRIX\nA 0AC\nB 1GT\n;\nEND;\n",
       3, "DATATYPE=MIXED comes before the block's NCHAR"},
      {"a word for a number",
       "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=3;\nFORMAT "
       "DATATYPE=MIXED(STANDARD:1-2,CONTINUOUS:3);\nMATRIX\nA 01 2.5\nB 10 long\n;\nEND;\n",
       6,
       "the MATRIX cannot be read as DIMENSIONS and DATATYPE=MIXED say: each row needs its name "
       "and NCHAR cells, a number or the MISSING symbol in each CONTINUOUS character"},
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

TEST(NexusReader, RefusesADatatypeMixedThatCannotBeRead) {
  for (const BadCase& bad : mixed_cases()) expect_refused(bad);
}

// The EXSET in force leaves its characters out, as NCL reads a set of them;
// one that is not clearly in force for the block weighed is not applied, and
// a warning says how to choose. Characters a to d, from line 9 on the sets.
TEST(NexusReader, HonoursTheExsetInForce) {
  const std::string matrix =
      "#NEXUS\nBEGIN DATA; TITLE morph; DIMENSIONS NTAX=2 NCHAR=4;\nCHARLABELS a b c d;\nMATRIX\n"
      "Apis 0101\nBombus 1010\n;\nEND;\n";
  const auto assumptions = [](const std::string& commands) {
    return "BEGIN ASSUMPTIONS;\n" + commands + "END;\n";
  };
  struct Case {
    const char* what;
    std::string sets;  // from line 9 on
    std::vector<bool> excluded;
    std::vector<Warning> warnings = {};
  };
  const std::string several =
      "the file has 2 EXSETs and none is marked * as the one in force: none is applied; write "
      "EXSET * for the one to apply";
  const std::vector<Case> cases = {
      {"a range to the last", assumptions("EXSET * x = 2-.;\n"), {false, true, true, true}},
      {"a CHARSET and a label",
       assumptions("CHARSET legs = b 4;\nEXSET * x = legs c;\n"),
       {false, true, true, true}},
      {"a stride", assumptions("EXSET * x = 1-4\\2;\n"), {true, false, true, false}},
      {"a VECTOR", assumptions("EXSET * x (VECTOR) = 1 0 0 1;\n"), {true, false, false, true}},
      {"the last of two marked *",
       assumptions("EXSET * x = 1;\nEXSET * y = 2;\n"),
       {false, true, false, false}},
      {"a SETS block linked to the block",
       "BEGIN SETS;\nLINK CHARACTERS = morph;\nEXSET * x = 1;\nEND;\n",
       {true, false, false, false}},
      {"for another block",
       assumptions("EXSET * x (CHARACTERS = other) = 1;\n"),
       {false, false, false, false}},
      {"the only one, not marked *",
       assumptions("EXSET x = 3;\n"),
       {false, false, true, false},
       {{10,
         "EXSET \"x\" is not marked *, and it is the file's only EXSET: it is applied as the one "
         "in force"}}},
      {"two, neither marked *",
       assumptions("EXSET x = 3;\nEXSET y = 4;\n"),
       {false, false, false, false},
       {{10, several}}},
      {"naming no block among two",
       "BEGIN CHARACTERS; TITLE other; DIMENSIONS NCHAR=1;\nMATRIX Apis 0 Bombus 1;\nEND;\n" +
           assumptions("EXSET * x = 1;\n"),
       {false, false, false, false},
       {{13,
         "EXSET * \"x\" names no CHARACTERS block, and the file has 2: it is not applied; add "
         "(CHARACTERS = name) to say which"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Study study = read_nexus(matrix + c.sets);
    ASSERT_EQ(study.characters.size(), c.excluded.size());
    for (std::size_t i = 0; i < c.excluded.size(); ++i)
      EXPECT_EQ(study.characters[i].excluded, c.excluded[i]) << study.characters[i].name;
    expect_warnings(study.warnings, c.warnings);
  }
  expect_refused({"a label that is no character", matrix + assumptions("EXSET * x = e;\n"), 10,
                  "EXSET * \"x\" cannot be read: ", true});
}

// A block after the one weighed that NCL cannot read is skipped, the warning
// at the line of NCL's fault, whole; the block weighed is read as alone.
TEST(NexusReader, SkipsALaterBlockThatNclCannotRead) {
  const std::string sound =
      "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=2;\nMATRIX\nApis 01\nBombus 00\n;\nEND;\n";
  struct Case {
    const char* what;
    std::string later;  // from line 8 on
    std::int64_t line;  // of the fault NCL finds
    std::string shows;  // a part of NCL's message
  };
  const std::vector<Case> cases = {
      // CHARSTATELABELS without its commas, in a CONTINUOUS block.
      {"CHARSTATELABELS without commas",
       "BEGIN CHARACTERS; DIMENSIONS NCHAR=2;\nFORMAT DATATYPE=CONTINUOUS;\nCHARSTATELABELS 1 "
       "length 2 width;\nMATRIX Apis 1.5 2.5 Bombus 1.7 2.1;\nEND;\n",
       10, "2"},
      // Cut short in its matrix: the fault is the end of the file, on the
      // line after the last line end.
      {"cut short", "BEGIN CHARACTERS; DIMENSIONS NCHAR=2;\nMATRIX\nApis 01\n", 11, "end-of-file"},
      // A row left out, where NCL's own message names no taxon.
      {"a row left out", "BEGIN CHARACTERS; DIMENSIONS NCHAR=2;\nMATRIX\nApis 01\n;\nEND;\n", 11,
       "1 out of 2 taxa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Study study = read_nexus(sound + c.later);
    EXPECT_EQ(study.species, (std::vector<std::string>{"Apis", "Bombus"}));
    ASSERT_EQ(study.characters.size(), 2u);
    EXPECT_EQ(study.characters[1].discrete.state_of, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(study.notes, std::vector<std::string>{});
    ASSERT_EQ(study.warnings.size(), 1u);
    const Warning& warning = study.warnings[0];
    EXPECT_EQ(warning.line, c.line) << warning.text;
    const std::string start = "the CHARACTERS block from line 8 cannot be read, and is skipped: ";
    EXPECT_EQ(warning.text.substr(0, start.size()), start) << warning.text;
    EXPECT_NE(warning.text.find(c.shows, start.size()), std::string::npos) << warning.text;
    EXPECT_EQ(std::count(warning.text.begin(), warning.text.end(), '"') % 2, 0) << warning.text;
  }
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

// The mends change no line of the text NCL reads: a fault NCL finds after
// them (an ELIMINATE past NCHAR) is at its line of the file.
TEST(NexusReader, MendsKeepTheLinesOfTheFile) {
  const std::string eliminate =
      kCannotRead +
      "Error in the Character descriptor of a Eliminate command. Expecting a character name or "
      "a number corresponding to a character's number (a number from 1 to 3). Found 9";
  const std::string head = "#NEXUS\nBEGIN DATA; DIMENSIONS NTAX=2 NCHAR=3;\n";
  const std::string tail = "\n;\nELIMINATE 9;\nEND;\n";
  const std::vector<BadCase> cases = {
      {"digits added to FORMAT, and GAP=-",
       head + "FORMAT MISSING=?;\nMATRIX\nApis 012\nBombus 1-3" + tail, 8, eliminate},
      {"a FORMAT put in", head + "MATRIX\nApis 012\nBombus 1-3" + tail, 7, eliminate},
      {"SYMBOLS quoted over lines, TRANSPOSE=NO",
       head + "FORMAT SYMBOLS=\n0 1\n2 TRANSPOSE\n=\nNO;\nMATRIX\nApis 012\nBombus 102" + tail, 12,
       eliminate},
      {"dots become gaps", head + "FORMAT GAP=-;\nMATRIX\nApis 0.2\n\n\nBombus 1.1" + tail, 10,
       eliminate},
      {"a [[ ]] comment over lines", head + "[[ one\ntwo ]\n]\nMATRIX\nApis 012\nBombus 111" + tail,
       10, eliminate},
  };
  for (const BadCase& bad : cases) expect_refused(bad);
}

// NCL echoes the bytes it stumbles on; the message keeps valid UTF-8 and
// stands for the rest with '?'.
TEST(NexusReader, MessagesKeepValidUtf8AndReplaceTheRest) {
  try {
    // A name NCL does not find among the taxa, which its message quotes.
    read_nexus(
        "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=1; TAXLABELS Apis; END;\nBEGIN CHARACTERS; "
        "DIMENSIONS NCHAR=1;\nMATRIX 'Bombus \xC3\xA9t\xE9\x01' 1; END;\n");
    FAIL() << "read without an error";
  } catch (const DataFileError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("Bombus \xC3\xA9t?"), std::string::npos) << message;
    EXPECT_EQ(message.find('\x01'), std::string::npos) << message;
  }
}

// NCL's message for a matrix that ends before its last taxon opens a quote
// for that taxon's name and never gives it: the message keeps its whole
// clauses, its quotes paired, at the line of the semicolon.
TEST(NexusReader, MessagesOfNclAreNeverCutOff) {
  try {
    read_nexus(
        "#NEXUS\nBEGIN TAXA; DIMENSIONS NTAX=2; TAXLABELS Apis Bombus; END;\nBEGIN "
        "CHARACTERS; DIMENSIONS NCHAR=2;\nMATRIX\nApis 01\n;\nEND;\n");
    FAIL() << "read without an error";
  } catch (const DataFileError& error) {
    const std::string message = error.what();
    EXPECT_EQ(error.line(), 6) << message;
    EXPECT_NE(message.find("1 out of 2 taxa"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '"') % 2, 0) << message;
    EXPECT_NE(message.back(), '"') << message;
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
  for (const GoodCase& good : good_cases()) inputs.push_back(content_of(good));
  for (const BadCase& bad : bad_cases()) inputs.push_back(bad.content);
  for (const BadCase& bad : mixed_cases()) inputs.push_back(bad.content);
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

// A generated matrix, written out in one block and interleaved, each plain
// and with dots for matches: every reading must give the states the
// generator chose, found by the rule
// (observed states in symbol order) from the generator's own record.
TEST(NexusReader, GeneratedMatricesReadBackInBothLayouts) {
  const std::string symbols = "0123";
  // The cells without a state, each with the code it must give.
  const std::vector<std::pair<std::string, std::int32_t>> left_out = {
      {"?", M}, {"-", G}, {"(01)", P}, {"{23}", U}};
  test_support::SeededRandom random(20240613);
  const std::size_t taxa = 30, characters = 41, page = 7;
  std::vector<std::vector<std::string>> cells(taxa, std::vector<std::string>(characters));
  std::vector<std::vector<std::int32_t>> symbol_of(taxa, std::vector<std::int32_t>(characters, M));
  for (std::size_t t = 0; t < taxa; ++t) {
    for (std::size_t c = 0; c < characters; ++c) {
      const std::uint32_t pick = random.below(10);
      if (pick < 8) {
        symbol_of[t][c] = static_cast<std::int32_t>(pick % 4);
        cells[t][c] = symbols.substr(pick % 4, 1);
      } else {
        const auto& [cell, code] = left_out[random.below(4)];
        cells[t][c] = cell;
        symbol_of[t][c] = code;
      }
    }
  }
  GoodCase expected{"generated", {}, {}, {}};
  for (std::size_t t = 0; t < taxa; ++t)
    expected.species.push_back("Taxon " + std::to_string(t + 1));
  for (std::size_t c = 0; c < characters; ++c) {
    std::set<std::int32_t> observed;
    for (std::size_t t = 0; t < taxa; ++t) {
      if (DiscreteData::coded(symbol_of[t][c])) observed.insert(symbol_of[t][c]);
    }
    ExpectedCharacter character{"char " + std::to_string(c + 1), {}, {}};
    for (const std::int32_t s : observed)
      character.states.push_back(symbols.substr(static_cast<std::size_t>(s), 1));
    for (std::size_t t = 0; t < taxa; ++t) {
      const std::int32_t s = symbol_of[t][c];
      character.state_of.push_back(
          !DiscreteData::coded(s)
              ? s
              : static_cast<std::int32_t>(std::distance(observed.begin(), observed.find(s))));
    }
    expected.characters.push_back(character);
  }

  // Each layout three times: plain, and with "." for each state the first
  // taxon's row holds, undeclared and as MATCHCHAR=.: a matrix of matches
  // is its plain twin.
  enum class Dots { none, undeclared, declared };
  for (const bool interleaved : {false, true}) {
    for (const Dots dots : {Dots::none, Dots::undeclared, Dots::declared}) {
      SCOPED_TRACE(std::string(interleaved ? "interleaved" : "one block") + ", dots " +
                   std::to_string(static_cast<int>(dots)));
      std::string text = "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=" + std::to_string(taxa) +
                         " NCHAR=" + std::to_string(characters) + ";\nFORMAT SYMBOLS=\"" + symbols +
                         "\" GAP=-" + (interleaved ? " INTERLEAVE" : "") +
                         (dots == Dots::declared ? " MATCHCHAR=." : "") + ";\nMATRIX\n";
      const std::size_t width = interleaved ? page : characters;
      for (std::size_t first = 0; first < characters; first += width) {
        for (std::size_t t = 0; t < taxa; ++t) {
          text += "'Taxon " + std::to_string(t + 1) + "' ";
          for (std::size_t c = first; c < std::min(characters, first + width); ++c) {
            const bool match = dots != Dots::none && t > 0 &&
                               DiscreteData::coded(symbol_of[0][c]) && cells[t][c] == cells[0][c];
            text += match ? "." : cells[t][c];
          }
          text += '\n';
        }
      }
      text += ";\nEND;\n";
      GoodCase read = expected;
      if (dots == Dots::undeclared) {
        const auto first_dot = text.begin() + static_cast<std::ptrdiff_t>(text.find('.'));
        read.warnings = {{1 + std::count(text.begin(), first_dot, '\n'),
                          "the MATRIX has \".\", never in the first taxon's row, and FORMAT "
                          "declares no MATCHCHAR: \".\" is read as the match character, the first "
                          "taxon's state; declare MATCHCHAR=. or GAP=. in FORMAT to say which"}};
      }
      expect_study(read_nexus(text), read);
    }
  }
}

// The study a reading gives, or the message and line of its refusal.
struct Reading {
  bool read = false;
  Study study;
  std::string refusal;
  std::int64_t line = 0;
};

Reading reading(const std::string& text, CellTransfer transfer) {
  Reading result;
  try {
    result.study = read_nexus(text, transfer);
    result.read = true;
  } catch (const DataFileError& error) {
    result.refusal = error.what();
    result.line = error.line();
  }
  return result;
}

void expect_same_reading(const Reading& tiles, const Reading& rows) {
  ASSERT_EQ(tiles.read, rows.read) << tiles.refusal << rows.refusal;
  EXPECT_EQ(tiles.refusal, rows.refusal);
  EXPECT_EQ(tiles.line, rows.line);
  const Study& a = tiles.study;
  const Study& b = rows.study;
  EXPECT_EQ(a.species, b.species);
  EXPECT_EQ(a.block_title, b.block_title);
  EXPECT_EQ(a.character_blocks, b.character_blocks);
  EXPECT_EQ(a.default_weight_set, b.default_weight_set);
  EXPECT_EQ(a.notes, b.notes);
  expect_warnings(a.warnings, b.warnings);
  ASSERT_EQ(a.characters.size(), b.characters.size());
  for (std::size_t c = 0; c < a.characters.size(); ++c) {
    const Character& x = a.characters[c];
    const Character& y = b.characters[c];
    SCOPED_TRACE("character " + std::to_string(c + 1));
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.discrete.states, y.discrete.states);
    EXPECT_EQ(x.discrete.state_of, y.discrete.state_of);
    EXPECT_EQ(x.continuous.values, y.continuous.values);
    EXPECT_EQ(x.continuous.start, y.continuous.start);
    EXPECT_EQ(x.notes, y.notes);
    EXPECT_EQ(x.unreadable, y.unreadable);
    EXPECT_EQ(x.eliminated, y.eliminated);
    EXPECT_EQ(x.excluded, y.excluded);
  }
}

// The cells moved out of NCL's rows by tiles give the study of NCL's rows
// read whole: every fixture, every worked case and every refused one.
TEST(NexusReader, CellsByTilesReadAsByRows) {
  std::vector<std::string> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(TAXWEIGHT_NEXUS_DATA)) {
    if (entry.path().extension() == ".nex") inputs.push_back(fixture(entry.path().filename()));
  }
  for (const GoodCase& good : good_cases()) inputs.push_back(content_of(good));
  for (const BadCase& bad : bad_cases()) inputs.push_back(bad.content);
  for (const BadCase& bad : mixed_cases()) inputs.push_back(bad.content);
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 200));
    expect_same_reading(reading(input, CellTransfer::by_tiles),
                        reading(input, CellTransfer::by_rows));
  }
}

// A matrix of more taxa and characters than a tile holds, neither a whole
// number of tiles: STANDARD with sets and left-out cells, DNA with
// ambiguity codes, and MIXED with a CONTINUOUS part, each through both.
TEST(NexusReader, CellsByTilesCrossTheEdgesOfTiles) {
  test_support::SeededRandom random(20261221);
  const std::size_t taxa = 131, characters = 1100;
  const std::vector<std::string> standard = {"0", "1", "2", "3", "?", "-", "(01)", "{23}"};
  const std::vector<std::string> dna = {"A", "C", "G", "T", "N", "R", "Y", "?", "-"};
  for (const std::string datatype : {"STANDARD", "DNA", "MIXED"}) {
    SCOPED_TRACE(datatype);
    std::string text = "#NEXUS\nBEGIN DATA;\nDIMENSIONS NTAX=";
    text += std::to_string(taxa);
    text += " NCHAR=";
    text += std::to_string(characters);
    text += ";\nFORMAT DATATYPE=";
    text +=
        datatype == "MIXED" ? std::string("MIXED(STANDARD:1-1000,CONTINUOUS:1001-1100)") : datatype;
    if (datatype != "DNA") text += " SYMBOLS=\"0123\"";
    text += " GAP=-;\nMATRIX\n";
    for (std::size_t t = 0; t < taxa; ++t) {
      text += "'Taxon " + std::to_string(t + 1) + "' ";
      for (std::size_t c = 0; c < characters; ++c) {
        if (datatype == "MIXED" && c >= 1000) {
          text += ' ';
          text += std::to_string(random.below(100));
          text += ' ';
        } else {
          const std::vector<std::string>& cells = datatype == "DNA" ? dna : standard;
          text += cells[random.below(static_cast<std::uint32_t>(cells.size()))];
        }
      }
      text += '\n';
    }
    text += ";\nEND;\n";
    const Reading tiles = reading(text, CellTransfer::by_tiles);
    ASSERT_TRUE(tiles.read) << tiles.refusal;
    ASSERT_EQ(tiles.study.characters.size(), characters);
    expect_same_reading(tiles, reading(text, CellTransfer::by_rows));
  }
}

}  // namespace
}  // namespace taxweight::datafile
