// The exports for whole-number weights on a study built by hand: the PHYLIP
// matrix, the key of its names, the weights files of pars and RAxML and the
// TNT script, each written out from the rules, every weight from D by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "study/data_file_error.h"
#include "tests/support/study_builders.h"
#include "weigh/weigh.h"
#include "writers/exports.h"
#include "writers/writers.h"

namespace taxweight::datafile {
namespace {

using test_support::continuous;
using test_support::discrete;

constexpr std::int32_t M = DiscreteData::kMissing;
constexpr std::int32_t G = DiscreteData::kGap;
constexpr std::int32_t P = DiscreteData::kPolymorphic;
constexpr std::int32_t U = DiscreteData::kUncertain;

// Nine species whose names must be cut or made safe, and seven characters
// (n species coded, g the geometric mean of the species per state,
// D = 5 (n - 2g) / (n - 2), WD = D + 1, weight round(5 WD)):
//   1 tergites: 3 and 3 of 6 coded (a gap, a polymorphic cell): g = 3,
//     D = 0, WD 1, weight 5;
//   2 antennae: 9 states, one a species: D = 5, WD 6, weight 30, more states
//     than pars takes;
//   3 hair: 3, 3 and 3 of 9, its second state shown by none: g = 3,
//     D = 15/7, WD 3.142857, weight 15.71 -> 16;
//   4 eyes: 8 and 1: g = sqrt 8, D = 5 (9 - 5.656854) / 7 = 2.387961,
//     WD 3.387961, weight 16.94 -> 17;
//   5 one state only (an uncertain cell): not weighed, weight 1 x 5;
//   6 a measurement; 7 eliminated by the file: not weighed, weight 1 x 5.
Study nine_bees() {
  Study study;
  study.species = {"Apis mellifera",
                   "Apis mellifica",
                   "Apis_mell2",
                   "Bombus",
                   "Melipona (Eomelipona) bicolor",
                   "Trigona spinipes",
                   "\xC3\x81pis",
                   "T:a,b;c[d]",
                   "Xylocopa"};
  study.characters.push_back(discrete("tergites", {"pale", "dark"}, {0, 0, 0, 1, 1, 1, M, G, P}));
  study.characters.push_back(discrete("antennae", {"a", "b", "c", "d", "e", "f", "g", "h", "i"},
                                      {0, 1, 2, 3, 4, 5, 6, 7, 8}));
  study.characters.push_back(
      discrete("hair", {"sparse", "absent", "dense", "long"}, {0, 0, 0, 2, 2, 2, 3, 3, 3}));
  study.characters.push_back(discrete("eyes", {"small", "large"}, {0, 0, 0, 0, 0, 0, 0, 0, 1}));
  study.characters.push_back(discrete("sting", {"barbed"}, {0, 0, 0, 0, 0, 0, 0, 0, U}));
  study.characters.push_back(continuous(
      "length", {{1, 2}, {3, 4}, {5, 6}, {1, 2}, {3, 4}, {5, 6}, {1, 2}, {3, 4}, {5, 6}}));
  study.characters.push_back(
      discrete("pollen basket", {"absent", "present"}, {0, 1, 0, 1, 0, 1, 0, 1, 0}));
  study.characters.back().eliminated = true;
  return study;
}

WeighedStudy weighed_bees() {
  WeighOptions options;
  options.fixed_q = 3.5f;
  return weigh_study(nine_bees(), options);
}

WriteOptions scaled(double scale, WeightChoice weights = WeightChoice::wd) {
  WriteOptions options;
  options.source = "bees.nex";
  options.weight_scale = scale;
  options.weights = weights;
  return options;
}

TEST(PhylipExport, MatrixOfTheDiscreteCharactersThatParsTakes) {
  // Tergites, hair (its states renumbered past the one no species shows),
  // eyes, sting; a gap, a polymorphic and an uncertain cell as "?".
  EXPECT_EQ(phylip_matrix(weighed_bees(), scaled(5)),
            "9 4\n"
            "Apis_melli 0000\n"
            "Apis_mel11 0000\n"
            "Apis_mell2 0000\n"
            "Bombus     1100\n"
            "Melipona__ 1100\n"
            "Trigona_sp 1100\n"
            "_pis       ?200\n"
            "T_a_b_c_d_ ?200\n"
            "Xylocopa   ?21?\n");
}

TEST(PhylipExport, NamesCutAndMadeSafeEachOnce) {
  // A name that fits keeps itself; "Apis mellifica" cut is taken, and so is
  // its number 2 by the third species: it takes 2 + 9.
  const std::vector<std::string> names = phylip_taxon_names(nine_bees().species);
  EXPECT_EQ(names, (std::vector<std::string>{"Apis_melli", "Apis_mel11", "Apis_mell2", "Bombus",
                                             "Melipona__", "Trigona_sp", "_pis", "T_a_b_c_d_",
                                             "Xylocopa"}));
  const struct {
    std::vector<std::string> species, names;
  } cases[] = {
      {{"Bombus terrestris", "Bombus terricola"}, {"Bombus_ter", "Bombus_te2"}},
      {{"a b", "a_b"}, {"a_b1", "a_b"}},
      {{"", "\xE2\x80\xA6"}, {"_", "_2"}},
      {{"Agapostemon virescens 12"}, {"Agapostemo"}},
  };
  for (const auto& c : cases) EXPECT_EQ(phylip_taxon_names(c.species), c.names);
}

TEST(PhylipExport, KeyOfTheNames) {
  WeighedStudy study = weighed_bees();
  EXPECT_EQ(phylip_name_key(study, scaled(5)),
            "phylip\tspecies\n"
            "Apis_melli\tApis mellifera\n"
            "Apis_mel11\tApis mellifica\n"
            "Apis_mell2\tApis_mell2\n"
            "Bombus\tBombus\n"
            "Melipona__\tMelipona (Eomelipona) bicolor\n"
            "Trigona_sp\tTrigona spinipes\n"
            "_pis\t\xC3\x81pis\n"
            "T_a_b_c_d_\tT:a,b;c[d]\n"
            "Xylocopa\tXylocopa\n");
  // A species name keeps to its line.
  study.species = {"Bombus\nterrestris"};
  study.characters.clear();
  EXPECT_EQ(phylip_name_key(study, scaled(5)),
            "phylip\tspecies\nBombus_ter\tBombus\\nterrestris\n");
}

TEST(PhylipExport, WeightsLinedUpWithTheMatrix) {
  const WeighedStudy study = weighed_bees();
  const struct {
    double scale;
    WeightChoice weights;
    std::string phylip, raxml;
  } cases[] = {
      {5, WeightChoice::wd, "5GH5\n", "5 16 17 5\n"},
      // WA = 7 - WD: 6, 3.857143 and 3.612039; not weighed still 1.
      {5, WeightChoice::wa, "UJI5\n", "30 19 18 5\n"},
      // Halves away from zero: 2.5 x 1 is 3.
      {2.5, WeightChoice::wd, "3883\n", "3 8 8 3\n"},
      {1, WeightChoice::wd, "1331\n", "1 3 3 1\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(phylip_weights(study, scaled(c.scale, c.weights)), c.phylip) << c.scale;
    EXPECT_EQ(raxml_weights(study, scaled(c.scale, c.weights)), c.raxml) << c.scale;
  }
}

TEST(PhylipExport, AWeightWithoutASymbolIsRefused) {
  // 6 x 6 = 36, one past Z; the eyes' 3.387961 x 11 = 37.27.
  EXPECT_EQ(highest_whole_weight(6), 36);
  EXPECT_EQ(highest_whole_weight(35.0 / 6), 35);
  EXPECT_THROW(phylip_weights(weighed_bees(), scaled(11)), DataFileError);
}

TEST(PhylipExport, NoCharacterLeftIsRefused) {
  Study study;
  study.species = {"Apis", "Bombus", "Melipona"};
  study.characters.push_back(continuous("wing", {{1, 2}, {3, 4}, {10, 11}}));
  study.characters.push_back(discrete("colour", {"red", "blue"}, {0, 1, 0}));
  study.characters.back().eliminated = true;
  WeighOptions options;
  options.fixed_q = 3.5f;
  const WeighedStudy weighed = weigh_study(study, options);
  EXPECT_THROW(phylip_matrix(weighed, scaled(5)), DataFileError);
  EXPECT_THROW(phylip_weights(weighed, scaled(5)), DataFileError);
  EXPECT_THROW(raxml_weights(weighed, scaled(5)), DataFileError);
}

TEST(PhylipExport, WarningsSayWhatTheMatrixLeavesOutAndChanges) {
  const WeighedStudy study = weighed_bees();
  const std::string left_out =
      "the PHYLIP matrix and its weights leave out 3 of 7 characters: 2 \"antennae\" (9 states, "
      "pars takes at most 8), 6 \"length\" (continuous: no discrete states), 7 \"pollen basket\" "
      "(eliminated by the file)";
  EXPECT_EQ(export_warnings(OutputFormat::phylip, study, scaled(5)),
            (std::vector<std::string>{
                left_out,
                "6 names changed to fit PHYLIP's name field of 10 characters (\"Apis mellifera\" "
                "as Apis_melli, \"Apis mellifica\" as Apis_mel11, \"Melipona (Eomelipona) "
                "bicolor\" as Melipona__, \"Trigona spinipes\" as Trigona_sp, \"\xC3\x81pis\" as "
                "_pis and 1 more): --format phylip-names writes the key",
                "2 polymorphic, uncertain or disagreeing cells written as ? (missing): neither "
                "pars nor RAxML reads several states in one cell"}));
  EXPECT_EQ(export_warnings(OutputFormat::raxml_weights, study, scaled(5)),
            std::vector<std::string>{left_out});
  EXPECT_TRUE(export_warnings(OutputFormat::tnt, study, scaled(5)).empty());
  EXPECT_TRUE(export_warnings(OutputFormat::nexus, study, scaled(5)).empty());
}

TEST(TntExport, CcodeOfEveryDiscreteCharacterNumberedFrom0) {
  EXPECT_EQ(tnt_script(weighed_bees(), scaled(5)),
            "quote taxweight: WD x 5 for bees.nex;\n"
            "quote continuous characters left out, with no discrete states: 5 length;\n"
            "ccode /5 0 4 6;\n"
            "ccode /30 1;\n"
            "ccode /16 2;\n"
            "ccode /17 3;\n"
            "ccode ] 6;\n"
            "proc/;\n");
  // A quote ends at its first ';' and holds one line.
  WeighedStudy study = weighed_bees();
  study.characters[5].name = "length; in mm\nof body";
  WriteOptions options = scaled(2.5, WeightChoice::wa);
  options.source = "bees;\n2024.nex";
  const std::string script = tnt_script(study, options);
  EXPECT_EQ(script.substr(0, script.find("ccode")),
            "quote taxweight: WA x 2.5 for bees, 2024.nex;\n"
            "quote continuous characters left out, with no discrete states: 5 length, in mm of "
            "body;\n");
}

TEST(DiscreteColumn, StatesNoSpeciesShowsAreDroppedAndTooManyKeepNone) {
  DiscreteData data;
  data.states = {"a", "b", "c"};
  data.state_of = {2, M, 0, G};
  const DiscreteColumn column = discrete_column(data, 4);
  EXPECT_EQ(column.states, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(column.cells, (std::vector<std::int8_t>{1, M, 0, G}));
  // A column of another study's length, or of more states than kept.
  EXPECT_TRUE(discrete_column(data, 5).empty());
  DiscreteData many;
  for (std::int32_t s = 0; s < 128; ++s) {
    many.states.push_back(std::to_string(s));
    many.state_of.push_back(s);
  }
  EXPECT_TRUE(discrete_column(many, 128).empty());
  many.states.pop_back();
  many.state_of.pop_back();
  EXPECT_EQ(discrete_column(many, 127).cells.back(), 126);
}

}  // namespace
}  // namespace taxweight::datafile
