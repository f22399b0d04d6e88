// The weighing of a study and its exports, on studies built by hand: every
// figure worked out from the methods, every byte of each export written out.
#include "weigh/weigh.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/dialogue_run.h"
#include "tests/support/study_builders.h"
#include "tests/support/written.h"
#include "text/name_text.h"
#include "text/number_text.h"
#include "writers/writers.h"

namespace taxweight::datafile {
namespace {

using test_support::written;
using test_support::written_answers;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

using test_support::continuous;
using test_support::discrete;

// Three species: the worked example of the continuous method (1 and 2, 3 and
// 4, 10 and 11), a colour coded red, red, blue, and a tail measured twice,
// once and twice, which the Tukey-Kramer form of the test weighs.
Study three_species() {
  Study study;
  study.species = {"Apis", "Bombus", "Melipona"};
  study.characters.push_back(continuous("wing", {{1, 2}, {3, 4}, {10, 11}}));
  study.characters.push_back(discrete("colour", {"red", "blue"}, {0, 0, 1}));
  study.characters.push_back(continuous("tail", {{5, 6}, {7}, {8, 9}}));
  return study;
}

WeighOptions fixed_q(float q) {
  WeighOptions options;
  options.fixed_q = q;
  return options;
}

TEST(WeighStudy, EachCharacterByItsMethod) {
  const WeighedStudy w = weigh_study(three_species(), fixed_q(5.91f));
  ASSERT_EQ(w.characters.size(), 3u);
  // dms = 5.91 * sqrt(0.5) / sqrt(2) = 2.955: of the differences 2, 9 and 7
  // one pair is alike, D = 5 (1 - 2/6).
  const CharacterWeight& wing = w.characters[0];
  EXPECT_TRUE(wing.weighed);
  EXPECT_EQ(wing.species, 3);
  EXPECT_EQ(wing.specimens, 2);
  EXPECT_EQ(wing.q, 5.91f);
  EXPECT_EQ(bits(wing.lsd), 0x403D1EB8u);
  EXPECT_EQ(bits(wing.d), 0x40555555u);
  EXPECT_EQ(wing.means, (std::vector<float>{1.5f, 3.5f, 10.5f}));
  EXPECT_EQ(wing.grade, 3);
  // Counts 2 and 1: g = sqrt(2) = 1.4142135, D = 5 (3 - 2g) = 0.8578646.
  const CharacterWeight& colour = w.characters[1];
  EXPECT_TRUE(colour.weighed);
  EXPECT_EQ(colour.states, 2);
  EXPECT_EQ(bits(colour.d), 0x3F5B9D04u);
  EXPECT_EQ(bits(colour.weights.wd), 0x3FEDCE82u);  // 1.8578646
  EXPECT_EQ(colour.grade, 0);
  // Counts 2, 1, 2: means 5.5, 7, 8.5, residual mean square (0.5 + 0.5) / 2
  // = 0.5. Each pair's lsd is 5.91 sqrt(0.5) / sqrt(h), h the harmonic count:
  // 3.6191 for the pairs with Bombus (h = 4/3; differences 1.5, alike) and
  // 2.955 for Apis/Melipona (h = 2; difference 3, not alike): 2 of 3 pairs
  // alike, D = 5 (1 - 4/6) = 1.6666666.
  const CharacterWeight& tail = w.characters[2];
  EXPECT_TRUE(tail.weighed);
  EXPECT_EQ(tail.specimens, -1);
  EXPECT_EQ(tail.counts, (std::vector<std::int32_t>{2, 1, 2}));
  EXPECT_EQ(bits(tail.d), 0x3FD55555u);
  EXPECT_EQ(tail.means, (std::vector<float>{5.5f, 7.0f, 8.5f}));
  EXPECT_TRUE(std::isnan(tail.lsd));
  EXPECT_NEAR(tail.lsd_smallest, 2.955f, 1e-5f);
  EXPECT_NEAR(tail.lsd_largest, 3.6191f, 1e-4f);
  EXPECT_EQ(joined_notes(tail),
            "specimens per species 1\xE2\x80\x93"
            "2");
  EXPECT_TRUE(w.all_weighed());
}

TEST(WeighStudy, TheTableValueOfTheStudentizedRangeByDefault) {
  // 3 species, 3 residual degrees of freedom: q = 5.91 in the tables at 5%,
  // 10.62 at 1%; both leave the same single pair alike.
  for (const double alpha : {0.05, 0.01}) {
    WeighOptions options;
    options.alpha = alpha;
    const CharacterWeight wing = weigh_study(three_species(), options).characters[0];
    EXPECT_NEAR(wing.q, alpha == 0.05 ? 5.91 : 10.62, 0.005) << alpha;
    EXPECT_EQ(bits(wing.d), 0x40555555u) << alpha;
  }
}

TEST(WeighStudy, WhatTheMethodsCannotWeigh) {
  Study study;
  study.species = {"A", "B", "C", "D"};
  study.characters.push_back(discrete("size", {"large"}, {0, 0, 0, 0}));
  study.characters.push_back(discrete("empty", {}, {-1, -1, -1, -1}));
  study.characters.push_back(discrete("hairs", {"sparse", "dense", "none"}, {0, 1, 2, -1}));
  study.characters.push_back(continuous("once", {{1}, {2}, {3}, {4}}));
  Character unreadable = continuous("length", {{}, {}, {}, {}});
  unreadable.unreadable = "the cell 'red' on line 4 is not a number";
  study.characters.push_back(unreadable);
  const WeighedStudy w = weigh_study(study, fixed_q(4.0f));
  const std::vector<std::string> notes = {
      "one state only: nothing to separate",
      "no species coded; left out: 4 missing (A, B, C, D)",
      "left out: 1 missing (D)",
      "no residual degree of freedom: every species measured once",
      "the cell 'red' on line 4 is not a number",
  };
  const bool weighed[] = {false, false, true, false, false};
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(w.characters[i].weighed, weighed[i]) << w.characters[i].name;
    EXPECT_EQ(joined_notes(w.characters[i]), notes[i]) << w.characters[i].name;
  }
  // Three species coded in three states of one: D = 5.
  EXPECT_EQ(w.characters[2].species, 3);
  EXPECT_EQ(w.characters[2].d, 5.0f);
}

TEST(WeighStudy, TwoSpeciesInTwoStatesHaveNoDefinedDegree) {
  Study study;
  study.species = {"A", "B"};
  study.characters.push_back(discrete("colour", {"red", "blue"}, {0, 1}));
  const CharacterWeight c = weigh_study(study, {}).characters[0];
  EXPECT_TRUE(c.weighed);
  EXPECT_TRUE(std::isnan(c.d));
  EXPECT_EQ(c.grade, -1);
  EXPECT_EQ(joined_notes(c), "D is 0/0 for 2 species");
}

TEST(WeighStudy, SaysWhereSinglePrecisionDecides) {
  // Large values close together: the single-precision sums of squares
  // cancel. Species at 10000 + 0.01 j and 10000 + 0.01 j + 0.02: the true
  // residual mean square is 0.0002 (deviations of 0.01 in the double
  // values of the floats, near enough); in single precision, where 10000 has
  // a spacing of 0.001, the sums of squares near 3 * 10^8 keep no such
  // digit.
  Study study;
  study.species = {"A", "B", "C"};
  study.characters.push_back(continuous(
      "clustered", {{10000.00f, 10000.02f}, {10000.01f, 10000.03f}, {10000.02f, 10000.04f}}));
  const CharacterWeight c = weigh_study(study, fixed_q(5.91f)).characters[0];
  ASSERT_TRUE(c.weighed);
  EXPECT_NE(joined_notes(c).find("rounding-sensitive: residual mean square"), std::string::npos)
      << joined_notes(c);
}

// A wing measured in steps of the least float, u = 2^-149 = 1.4e-45: Apis 7u
// and 9u, Bombus 8u and 10u, Melipona 20u and 22u, and the colour of
// three_species. In single precision the squares (near 1e-89) are 0, so is
// the residual mean square and the lsd, and the means 8u, 9u and 21u all
// differ: D = 5. In double precision each measurement is u from its mean:
// the mean square 6u^2 / 3 = 2u^2 = 2^-297 = 3.927e-90, the lsd 5.91
// sqrt(2u^2 / 2 (1/2 + 1/2)) = 5.91u, Apis and Bombus alike: D = 5 (1 - 2/6).
Study least_float_study() {
  const auto u = [](int steps) { return std::ldexp(static_cast<float>(steps), -149); };
  Study study = three_species();
  study.characters = {continuous("wing", {{u(7), u(9)}, {u(8), u(10)}, {u(20), u(22)}}),
                      study.characters[1]};
  return study;
}

TEST(WeighStudy, AMeanSquareOf0InSinglePrecisionAloneIsRoundingSensitive) {
  const CharacterWeight wing = weigh_study(least_float_study(), fixed_q(5.91f)).characters[0];
  ASSERT_TRUE(wing.weighed);
  EXPECT_EQ(wing.d, 5.0f);
  EXPECT_EQ(wing.lsd, 0.0f);
  EXPECT_EQ(bits(wing.d_in_double), 0x40555555u);  // 10/3
  EXPECT_EQ(joined_notes(wing),
            "rounding-sensitive: residual mean square 0 in single precision, 3.927e-90 in double; "
            "rounding-sensitive: in double precision D = 3.3333");
}

TEST(WeighStudy, NamesThePairNearestTheLeastSignificantDifference) {
  // q = 4: dms = 4 * sqrt(0.5) / sqrt(2) = 2 exactly, the first pair's
  // difference: 0.00% of the LSD.
  const CharacterWeight wing = weigh_study(three_species(), fixed_q(4.0f)).characters[0];
  EXPECT_EQ(joined_notes(wing), "rounding-sensitive: pair Apis/Bombus at 0.00% of the LSD");
}

// ---- The exports -----------------------------------------------------------

WriteOptions in_order(RowOrder order) {
  WriteOptions options;
  options.order = order;
  return options;
}

WriteOptions weights_of(WeightChoice weights, const std::string& source) {
  WriteOptions options;
  options.weights = weights;
  options.source = source;
  return options;
}

TEST(Exports, CsvOneRowPerCharacterInFileOrder) {
  Study study = three_species();
  study.characters[0].name = "wing, length";  // a comma: quoted
  // The fields of the weights; the analysis of variance follows them, empty
  // for a discrete character (its figures: Exports.AnalysisOfVarianceByHand).
  const std::string csv = written(csv_table, weigh_study(study, fixed_q(5.91f)), {});
  const std::vector<std::string> rows = {
      "character,kind,species,states,specimens,q,D,grade,WD,WA,note,df_between,df_within,"
      "SS_between,SS_within,MS_between,MS_within,F,p\n",
      "\"wing, length\",continuous,3,,2,5.91,3.3333333,Discriminative "
      "character,4.333333,2.666667,,2,3,",
      "colour,discrete,3,2,,,0.8578646,Very aggregative character,1.8578646,5.1421356,,,,,,,,,\n",
      "tail,continuous,3,,,5.91,1.6666666,Aggregative character,2.6666665,4.3333335,"
      "specimens per species 1\xE2\x80\x93"
      "2,2,2,"};
  std::size_t at = 0;
  for (const std::string& row : rows) {
    EXPECT_EQ(csv.substr(at, row.size()), row);
    at = csv.find('\n', at) + 1;
  }
  EXPECT_EQ(at, csv.size());
}

TEST(Exports, TextTableAligned) {
  const WeighedStudy w = weigh_study(three_species(), fixed_q(5.91f));
  const std::string expected =
      "character  kind        species  states/specimens     q       D  grade                       "
      "  WD    WA  note\n"
      "wing       continuous        3                 2  5.91  3.3333  Discriminative character    "
      "4.33  2.67\n"
      "colour     discrete          3                 2        0.8579  Very aggregative character  "
      "1.86  5.14\n"
      "tail       continuous        3                    5.91  1.6667  Aggregative character       "
      "2.67  4.33  specimens per species 1\xE2\x80\x93"
      "2\n";
  EXPECT_EQ(written(text_table, w, {}), expected);
  // By weight: wing (WD 4.33), tail (2.67), then colour (1.86).
  const std::string sorted = written(text_table, w, in_order(RowOrder::weight));
  EXPECT_LT(sorted.find("\nwing "), sorted.find("\ntail "));
  EXPECT_LT(sorted.find("\ntail "), sorted.find("\ncolour "));
}

TEST(Exports, JsonRecordsWithNullForWhatIsNotThere) {
  const WeighedStudy w = weigh_study(three_species(), fixed_q(5.91f));
  const std::string json = written(json_table, w, {});
  // The fields of the weights; the analysis of variance follows them.
  EXPECT_EQ(json.substr(0, json.find(",\n    \"df_between\"")),
            "[\n"
            "  {\n"
            "    \"character\": \"wing\",\n"
            "    \"kind\": \"continuous\",\n"
            "    \"species\": 3,\n"
            "    \"states\": null,\n"
            "    \"specimens\": 2,\n"
            "    \"q\": 5.91,\n"
            "    \"D\": 3.3333333,\n"
            "    \"single_precision_decides\": false,\n"
            "    \"D_in_double\": null,\n"
            "    \"precision\": \"single\",\n"
            "    \"grade\": \"Discriminative character\",\n"
            "    \"WD\": 4.333333,\n"
            "    \"WA\": 2.666667,\n"
            "    \"note\": \"\"");
  EXPECT_NE(
      json.find("\"character\": \"tail\",\n    \"kind\": \"continuous\",\n    \"species\": 3,\n"
                "    \"states\": null,\n    \"specimens\": null,\n    \"q\": 5.91,\n"
                "    \"D\": 1.6666666,\n    \"single_precision_decides\": false,\n"
                "    \"D_in_double\": null,\n    \"precision\": \"single\",\n"
                "    \"grade\": \"Aggregative character\",\n"
                "    \"WD\": 2.6666665,\n    \"WA\": 4.3333335,\n"),
      std::string::npos)
      << json;
}

TEST(Exports, JsonSaysWhereSinglePrecisionDecides) {
  // The wing of least_float_study: D = 5, in double precision 5 (1 - 2/6).
  const nlohmann::ordered_json records = nlohmann::ordered_json::parse(
      written(json_table, weigh_study(least_float_study(), fixed_q(5.91f)), {}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["D"], 5.0f);
  EXPECT_EQ(records[0]["single_precision_decides"], true);
  EXPECT_EQ(bits(records[0]["D_in_double"].get<float>()), 0x40555555u);  // 10/3
  EXPECT_EQ(records[1]["single_precision_decides"], false);
  EXPECT_EQ(records[1]["D_in_double"], nullptr);
  // Every record has the same keys, in the same order.
  std::vector<std::vector<std::string>> keys;
  for (const auto& record : records) {
    keys.emplace_back();
    for (auto it = record.begin(); it != record.end(); ++it) keys.back().push_back(it.key());
  }
  EXPECT_EQ(keys[0], keys[1]);
}

TEST(Exports, JsonReplacesInvalidUtf8) {
  Study study = three_species();
  study.characters[1].name = "colo\xFFur";
  const std::string json = written(json_table, weigh_study(study, fixed_q(5.91f)), {});
  EXPECT_NE(json.find("\"character\": \"colo\xEF\xBF\xBDur\""), std::string::npos);
}

TEST(Exports, NexusWeightSetWithWeight1ForWhatIsNotWeighed) {
  Study study = three_species();
  study.characters[2].eliminated = true;  // as ELIMINATE 3; in the matrix
  const WeighedStudy w = weigh_study(study, fixed_q(5.91f));
  EXPECT_EQ(written(nexus_weights, w, weights_of(WeightChoice::wd, "bees.csv")),
            "[Weights of discriminative potential (WD) by taxweight, for bees.csv]\n"
            "BEGIN ASSUMPTIONS;\n"
            "\t[3 tail: not weighed (eliminated), weight 1]\n"
            "\tWTSET * taxweight_WD = 4.33: 1, 1.86: 2, 1: 3;\n"
            "END;\n");
  EXPECT_NE(written(nexus_weights, w, weights_of(WeightChoice::wa, "bees.csv"))
                .find("WTSET * taxweight_WA = 2.67: 1, 5.14: 2, 1: 3;"),
            std::string::npos);
}

// ---- The exports of records filled by hand ----------------------------------

// A weighed character as the weighing records it, its weights and grade
// from D by the methods.
CharacterWeight weighed_record(std::string name, CharacterKind kind, float d) {
  CharacterWeight c;
  c.name = std::move(name);
  c.kind = kind;
  c.weighed = true;
  c.species = 3;
  c.d = d;
  c.weights = methods::compute_weights(d);
  c.grade = methods::grade_index(c.weights.wd);
  return c;
}

// Apis, Bombus and Melipona; a wing measured four times each, with means
// and an LSD as single precision leaves them, the D of double precision
// one pair apart (5 where single precision gives 5 (1 - 1/3)); a colour
// in two states.
WeighedStudy hand_study() {
  WeighedStudy study;
  study.species = {"Apis", "Bombus", "Melipona"};
  CharacterWeight wing = weighed_record("wing", CharacterKind::continuous, 3.3333333f);
  wing.specimens = 4;
  wing.q = 5.91f;
  wing.d_in_double = 5.0f;
  wing.means = {5.0059996f, 1.4619999f, 5.2f};
  wing.counts = {4, 4, 4};
  wing.lsd = 0.29026255f;
  // Melipona and Apis 0.194 apart, alike; Bombus differs from both.
  wing.comparisons = Comparisons{
      {2, 0, 1}, {{"a"}, {"b"}, {"a"}}, "", DifferingPairs(wing.means, methods::PairLsd(wing.lsd))};
  study.characters.push_back(wing);
  CharacterWeight colour = weighed_record("colour", CharacterKind::discrete, 0.8578646f);
  colour.states = 2;
  study.characters.push_back(colour);
  return study;
}

WriteOptions with_pairs() {
  WriteOptions options;
  options.pairs = true;
  return options;
}

TEST(Exports, TextTableMarksADThatSinglePrecisionDecides) {
  // The D column is 7 wide: "3.3333*", and "0.8579 " so that the points stay
  // in line; the footer gives the D of double precision.
  EXPECT_EQ(written(text_table, hand_study(), {}),
            "character  kind        species  states/specimens     q        D  grade"
            "                         WD    WA  note\n"
            "wing       continuous        3                 4  5.91  3.3333*  Discriminative"
            " character    4.33  2.67\n"
            "colour     discrete          3                 2        0.8579   Very aggregative"
            " character  1.86  5.14\n"
            "* single precision decides for wing: in double precision D = 5.0000\n");
}

TEST(Exports, TextPairsListTheSpeciesByMeanInSixDigits) {
  const std::string text = written(text_table, hand_study(), with_pairs());
  ASSERT_NE(text.find("\nwing:"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find("\nwing:")),
            "\nwing: the least significant difference of the Tukey test is 0.290263\n"
            "  species    mean  letters\n"
            "  Melipona    5.2  a\n"
            "  Apis      5.006  a\n"
            "  Bombus    1.462  b\n"
            "  pairs that differ: Apis/Bombus, Bombus/Melipona\n");
}

// Unequal counts: Apis has no measurement (left out), Bombus 5, Melipona 2;
// each pair its own LSD; the letters left out.
CharacterWeight tukey_kramer_tail() {
  CharacterWeight tail = weighed_record("tail", CharacterKind::continuous, 1.6666666f);
  tail.specimens = -1;
  tail.q = 5.91f;
  tail.left_out = 1;
  tail.means = {std::numeric_limits<float>::quiet_NaN(), 3.25f, 10.125f};
  tail.counts = {0, 5, 2};
  tail.lsd_smallest = 0.31415927f;
  tail.lsd_largest = 1.2345678f;
  // Bombus and Melipona, the species measured, 6.875 apart: beyond either lsd.
  tail.comparisons = Comparisons{{2, 1, 0},
                                 {},
                                 "too many letters to show",
                                 DifferingPairs({3.25f, 10.125f}, methods::PairLsd(1.0f), {1, 2})};
  return tail;
}

TEST(Exports, TextPairsWithUnequalCountsGiveEachSpeciesCountAndTheRangeOfLsds) {
  WeighedStudy study = hand_study();
  study.characters = {tukey_kramer_tail()};
  const std::string text = written(text_table, study, with_pairs());
  ASSERT_NE(text.find("\ntail:"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find("\ntail:")),
            "\ntail: each pair has its own least significant difference of the Tukey test (the "
            "Tukey-Kramer form), from 0.314159 to 1.23457\n"
            "  species   specimens      mean\n"
            "  Melipona          2    10.125\n"
            "  Bombus            5      3.25\n"
            "  Apis              0  left out\n"
            "  letters left out: too many letters to show\n"
            "  pairs that differ: Bombus/Melipona\n");
}

TEST(Exports, TextTableCutsLongLabelsUnlessWide) {
  // 55 characters: the words that fit in 39, then the ellipsis.
  const std::string name = "colour of the hind wing of the worker in the dry season";
  WeighedStudy study = hand_study();
  study.characters[1].name = name;
  for (const bool wide : {false, true}) {
    WriteOptions options;
    options.wide = wide;
    const std::string text = written(text_table, study, options);
    const std::size_t wing_row = text.find('\n') + 1;
    const std::string row = text.substr(text.find('\n', wing_row) + 1);  // the colour's
    const std::string label = wide ? name : "colour of the hind wing of the worker\xE2\x80\xA6";
    EXPECT_EQ(row.substr(0, label.size() + 4), label + "  di") << "wide " << wide << "\n" << text;
  }
  // The CSV and the JSON keep the name whole.
  EXPECT_NE(written(csv_table, study, {}).find("\n" + name + ",discrete,"), std::string::npos);
  EXPECT_NE(written(json_table, study, {}).find("\"" + name + "\""), std::string::npos);
}

TEST(Exports, TextTableShowsNamesSafely) {
  // A species name that would clear a terminal, in a note, and a character
  // name over two lines.
  WeighedStudy study = hand_study();
  study.species[0] = "Apis\x1B[2J";
  study.characters[1].name = "colour\nof wing";
  study.characters[1].notes = {"1 species without a state, left out: Apis\x1B[2J"};
  struct Case {
    bool terminal;
    std::string species;  // as the note shows it
  };
  for (const Case& c : {Case{false, "Apis\x1B[2J"}, Case{true, "Apis\\033[2J"}}) {
    WriteOptions options = with_pairs();
    options.terminal = c.terminal;
    const std::string text = written(text_table, study, options);
    EXPECT_NE(text.find("\ncolour\\nof wing  discrete"), std::string::npos) << text;
    EXPECT_NE(text.find("left out: " + c.species + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  " + c.species + "  "), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1B') == std::string::npos, c.terminal) << text;
  }
}

TEST(Exports, ShownNameEscapesWhatMovesTheCursorAndOnATerminalEveryControl) {
  struct Case {
    std::string name;
    std::string in_a_file;
    std::string on_a_terminal;
  };
  const Case cases[] = {
      {"wing\tlength\r\n", "wing\\tlength\\r\\n", "wing\\tlength\\r\\n"},
      {"a\vb\fc", "a\\vb\\fc", "a\\vb\\fc"},
      {"\x1B[31mred\x07", "\x1B[31mred\x07", "\\033[31mred\\007"},
      {"del\x7F", "del\x7F", "del\\177"},
      {"csi\xC2\x9B", "csi\xC2\x9B", "csi\\302\\233"},  // C1 CSI, U+009B
      {"bad\xFF\xC3", "bad\xFF\xC3", "bad\\377\\303"},  // invalid UTF-8
      {"Mel\xC3\xADpona\xE2\x80\xA6", "Mel\xC3\xADpona\xE2\x80\xA6",
       "Mel\xC3\xADpona\xE2\x80\xA6"},  // í and … are text
      {"a\\nb", "a\\nb", "a\\nb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::shown_name(c.name, false), c.in_a_file) << c.name;
    EXPECT_EQ(text::shown_name(c.name, true), c.on_a_terminal) << c.name;
  }
}

TEST(Exports, CutNameAtAWordOrAtTheLimit) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::string forty(40, 'x');
  const Case cases[] = {
      {forty, forty},                                        // fits: kept
      {forty + "y", std::string(39, 'x') + "\xE2\x80\xA6"},  // one word: cut at the limit
      // The last blank within 39 characters is in the first half: cut at the limit.
      {"Apis " + std::string(45, 'z'), "Apis " + std::string(34, 'z') + "\xE2\x80\xA6"},
      // Two-byte characters count once: 39 of them, then the ellipsis.
      {[] {
         std::string s;
         for (int i = 0; i < 45; ++i) s += "\xC3\xA9";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 39; ++i) s += "\xC3\xA9";
         return s + "\xE2\x80\xA6";
       }()},
      // Blanks before the cut are not kept before the ellipsis.
      {std::string(30, 'a') + "  " + std::string(20, 'b'), std::string(30, 'a') + "\xE2\x80\xA6"},
  };
  for (const Case& c : cases) {
    const text::CutName cut = text::cut_name(c.name, 40);
    EXPECT_EQ(cut.shown, c.shown) << c.name;
    EXPECT_EQ(cut.cut, c.shown != c.name) << c.name;
  }
}

TEST(Exports, ReadableNumbersHaveSixSignificantDigits) {
  struct Case {
    float value;
    std::string text;
  };
  const Case cases[] = {
      {5.0059996f, "5.006"},
      {0.29026255f, "0.290263"},
      {1.5f, "1.5"},
      {1234567.9f, "1.23457e+06"},
      {0.000123456789f, "0.000123457"},
      {-2.0f, "-2"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::readable_text(c.value), c.text) << c.value;
}

// Every format has its row, and a format without one is reported as the
// fault it is, not read from beyond the table.
TEST(Exports, EveryFormatHasItsRowInTheTableOfFormats) {
  for (const OutputFormat format :
       {OutputFormat::text, OutputFormat::csv, OutputFormat::json, OutputFormat::nexus}) {
    EXPECT_EQ(table_format(format).format, format);
  }
  const auto without_row = static_cast<OutputFormat>(99);
#ifdef NDEBUG
  EXPECT_THROW(table_format(without_row), std::logic_error);
#else
  EXPECT_DEATH(table_format(without_row), "row in the table of formats");
#endif
}

TEST(Exports, TheModerateGradeHasOneBlankInEveryFormat) {
  WeighedStudy study = hand_study();
  study.characters[1] = weighed_record("hairs", CharacterKind::discrete, 3.0f);
  ASSERT_EQ(study.characters[1].grade, 2);
  for (const TableFormat& format : table_formats()) {
    // No grade in a WTSET or the exports for whole-number weights.
    const OutputFormat tables[] = {OutputFormat::text, OutputFormat::csv, OutputFormat::json};
    if (std::find(std::begin(tables), std::end(tables), format.format) == std::end(tables)) {
      continue;
    }
    const std::string out = written(format.write, study);
    EXPECT_NE(out.find("Moderate character"), std::string::npos) << format.name;
    EXPECT_EQ(out.find("Moderate  character"), std::string::npos) << format.name;
  }
  EXPECT_EQ(written(weights_svg, study, {}).find("Moderate  character"), std::string::npos);
}

// The records of a CSV text as libcsv reads them, with `separator`.
std::vector<std::vector<std::string>> read_csv(const std::string& text, char separator) {
  struct Reader {
    std::vector<std::vector<std::string>> records{1};
  } reader;
  csv_parser parser;
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  const auto field = [](void* bytes, std::size_t size, void* data) {
    static_cast<Reader*>(data)->records.back().emplace_back(static_cast<char*>(bytes), size);
  };
  const auto record = [](int, void* data) { static_cast<Reader*>(data)->records.emplace_back(); };
  EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), field, record, &reader), text.size());
  EXPECT_EQ(csv_fini(&parser, field, record, &reader), 0);
  csv_free(&parser);
  reader.records.pop_back();  // the one opened after the last line end
  return reader.records;
}

TEST(Exports, CsvReadsBackWithPointsOrDecimalCommas) {
  WeighedStudy study = hand_study();
  study.characters[1].name = "colour; of\nwing, \"hind\"";
  for (const bool comma : {false, true}) {
    WriteOptions options;
    options.decimal_comma = comma;
    const auto records = read_csv(written(csv_table, study, options), comma ? ';' : ',');
    ASSERT_EQ(records.size(), 3u) << comma;
    // The 11 fields of the weights, then the 8 of the analysis of variance.
    for (const auto& r : records) ASSERT_EQ(r.size(), 19u) << comma;
    EXPECT_EQ(records[2][0], study.characters[1].name);
    // q, D, WD and WA of each character, as the floats' shortest texts.
    const std::vector<std::vector<std::string>> numbers = {
        {"5.91", "3.3333333", "4.333333", "2.666667"}, {"", "0.8578646", "1.8578646", "5.1421356"}};
    const std::size_t columns[] = {5, 6, 8, 9};
    for (std::size_t row = 0; row < 2; ++row) {
      const CharacterWeight& c = study.characters[row];
      const float values[] = {c.q, c.d, c.weights.wd, c.weights.wa};
      for (std::size_t i = 0; i < 4; ++i) {
        std::string expected = numbers[row][i];
        if (comma) std::replace(expected.begin(), expected.end(), '.', ',');
        const std::string& field = records[row + 1][columns[i]];
        EXPECT_EQ(field, expected) << comma;
        if (expected.empty()) continue;
        std::string point = field;
        std::replace(point.begin(), point.end(), ',', '.');
        EXPECT_EQ(bits(std::strtof(point.c_str(), nullptr)), bits(values[i])) << field;
      }
    }
  }
}

// A JSON text parsed with its keys in order.
nlohmann::ordered_json parsed(const std::string& text) {
  return nlohmann::ordered_json::parse(text);
}

TEST(Exports, JsonPairsWithLettersAsArraysAndTheTukeyKramerRange) {
  WeighedStudy study = hand_study();
  study.characters = {study.characters[0], tukey_kramer_tail()};
  const nlohmann::ordered_json records = parsed(written(json_table, study, with_pairs()));
  ASSERT_EQ(records.size(), 2u);
  nlohmann::ordered_json wing = records[0];
  EXPECT_EQ(wing["lsd"], parsed("0.29026255"));
  // Equal counts: one lsd for every pair, the smallest and the largest.
  EXPECT_EQ(wing["lsd_smallest"], wing["lsd"]);
  EXPECT_EQ(wing["lsd_largest"], wing["lsd"]);
  // Each species' summary follows its letters (null: this record was made
  // without the analysis).
  for (auto& species : wing["means"]) {
    for (const char* key : {"n", "sd", "se", "min", "max"}) {
      EXPECT_EQ(species[key], nullptr) << key;
      species.erase(key);
    }
  }
  EXPECT_EQ(wing["means"], parsed(R"([
      {"species": "Melipona", "mean": 5.2, "letters": ["a"]},
      {"species": "Apis", "mean": 5.0059996, "letters": ["a"]},
      {"species": "Bombus", "mean": 1.4619999, "letters": ["b"]}])"));
  EXPECT_EQ(wing["letters_note"], nullptr);
  EXPECT_EQ(wing["pairs_that_differ"], parsed(R"([["Apis", "Bombus"], ["Bombus", "Melipona"]])"));
  // From "lsd" on, the tail's record as a whole.
  nlohmann::ordered_json tail = nlohmann::ordered_json::object();
  for (auto it = records[1].find("lsd"); it != records[1].end(); ++it) tail[it.key()] = *it;
  for (auto& species : tail["means"]) {
    for (const char* key : {"n", "sd", "se", "min", "max"}) species.erase(key);
  }
  EXPECT_EQ(tail, parsed(R"({
      "lsd": null, "lsd_smallest": 0.31415927, "lsd_largest": 1.2345678,
      "means": [
        {"species": "Melipona", "specimens": 2, "mean": 10.125, "letters": null},
        {"species": "Bombus", "specimens": 5, "mean": 3.25, "letters": null},
        {"species": "Apis", "specimens": 0, "mean": null, "letters": null}],
      "letters_note": "too many letters to show",
      "pairs_that_differ": [["Bombus", "Melipona"]],
      "pairs": []})"));
  EXPECT_EQ(records[1]["specimens"], nullptr);
}

// CSV and JSON name the same fields in the same order and agree on every
// value: an empty cell for null, numbers in the same shortest text.
TEST(Exports, CsvAndJsonHoldTheSameFieldsAndValues) {
  WeighedStudy study = hand_study();
  study.characters.push_back(tukey_kramer_tail());
  CharacterWeight unweighed;
  unweighed.name = "hairs";
  unweighed.notes = {"eliminated"};
  study.characters.push_back(unweighed);
  const auto csv = read_csv(written(csv_table, study), ',');
  const nlohmann::ordered_json json = parsed(written(json_table, study));
  ASSERT_EQ(csv.size(), json.size() + 1);
  // JSON's records also carry the text table's mark of single precision,
  // which no CSV column holds.
  const std::set<std::string> json_only = {"single_precision_decides", "D_in_double", "precision",
                                           "brown_forsythe_F", "brown_forsythe_p"};
  for (std::size_t r = 0; r < json.size(); ++r) {
    ASSERT_EQ(csv[r + 1].size() + json_only.size(), json[r].size());
    std::size_t k = 0;
    for (auto it = json[r].begin(); it != json[r].end(); ++it) {
      if (json_only.contains(it.key())) continue;
      ++k;
      EXPECT_EQ(csv[0][k - 1], it.key());
      const std::string value =
          it->is_null() ? "" : (it->is_string() ? it->get<std::string>() : it->dump());
      EXPECT_EQ(csv[r + 1][k - 1], value) << it.key() << " of " << csv[r + 1][0];
    }
  }
}

// The pairs that differ are written pair by pair, not through a document:
// the text must be the one a document of the same records would give.
TEST(Exports, JsonWrittenPairByPairAsADocumentWouldBe) {
  Study study = three_species();
  study.species[1] = "Bom\"bus\n\xFF";  // a quote, a line end, a byte that is no UTF-8
  study.characters.push_back(continuous("spur", {{1, 1.1f}, {5, 5.2f}, {9, 9.1f}}));
  WeighOptions options = fixed_q(5.91f);
  options.comparisons = true;
  WriteOptions pairs;
  pairs.pairs = true;
  for (const WeighedStudy& w : {weigh_study(study, options), WeighedStudy{}}) {
    const std::string json = written(json_table, w, pairs);
    EXPECT_EQ(parsed(json).dump(2) + "\n", json);
  }
}

// A sink that keeps the sizes of the pieces it is handed.
class PieceSink final : public OutputSink {
 public:
  void write(std::string_view bytes) override {
    total += bytes.size();
    largest = std::max(largest, bytes.size());
  }
  std::size_t total = 0, largest = 0;
};

// The lists of pairs reach the sink as they are made, in pieces of about a
// block, never as a table held whole: 400 species a unit apart under an
// lsd of 0.5, so that every one of their 79,800 pairs differs.
TEST(Exports, PairsReachTheSinkAsTheyAreMade) {
  WeighedStudy study;
  CharacterWeight spur = weighed_record("spur", CharacterKind::continuous, 5.0f);
  spur.specimens = 2;
  spur.q = 5.91f;
  spur.lsd = spur.lsd_smallest = spur.lsd_largest = 0.5f;
  for (int j = 0; j < 400; ++j) {
    study.species.push_back("species " + std::to_string(j));
    spur.means.push_back(static_cast<float>(j));
    spur.counts.push_back(2);
  }
  spur.species = 400;
  spur.comparisons =
      Comparisons{{}, {}, "left out here", DifferingPairs(spur.means, methods::PairLsd(0.5f))};
  study.characters.push_back(spur);
  for (const test_support::TableWriter writer : {text_table, json_table}) {
    PieceSink sink;
    writer(study, with_pairs(), sink);
    EXPECT_GT(sink.total, 16 * SinkBuffer::kBlock);
    EXPECT_LE(sink.largest, 2 * SinkBuffer::kBlock);
  }
}

TEST(Exports, JsonEscapesLineBreaksAndKeepsTheBytes) {
  WeighedStudy study = hand_study();
  study.characters[1].name = "colour\nof \"wing\"";
  const std::string json = written(json_table, study, {});
  EXPECT_NE(json.find(R"("character": "colour\nof \"wing\"")"), std::string::npos) << json;
  EXPECT_EQ(parsed(json)[1]["character"], study.characters[1].name);
}

TEST(Exports, NexusWeightSetNamesTheBlockItWeighs) {
  struct Case {
    std::string title;
    std::int32_t blocks;
    std::string wtset;
  };
  const Case cases[] = {
      {"", 0, "\tWTSET * taxweight_WD = 4.33: 1, 1.86: 2;\n"},  // a table
      {"", 1, "\tWTSET * taxweight_WD = 4.33: 1, 1.86: 2;\n"},
      {"", 2,
       "\tWTSET * taxweight_WD (CHARACTERS = 'Untitled CHARACTERS Block 1') = 4.33: 1, "
       "1.86: 2;\n"},
      {"Bee's matrix", 1,
       "\tWTSET * taxweight_WD (CHARACTERS = 'Bee''s matrix') = 4.33: 1, 1.86: 2;\n"},
      {"Character_Matrix", 3,
       "\tWTSET * taxweight_WD (CHARACTERS = 'Character_Matrix') = 4.33: 1, 1.86: 2;\n"},
  };
  for (const Case& c : cases) {
    WeighedStudy study = hand_study();
    study.block_title = c.title;
    study.character_blocks = c.blocks;
    const std::string nexus =
        written(nexus_weights, study, weights_of(WeightChoice::wd, "bees.nex"));
    EXPECT_NE(nexus.find("\n" + c.wtset), std::string::npos) << c.title << "\n" << nexus;
  }
}

TEST(Exports, NexusCommentsHoldNoBracketAndNoLineBreak) {
  WeighedStudy study = hand_study();
  CharacterWeight refused;
  refused.name = "size [mm]\nof head";
  refused.notes = {"the cell ']' on line 4\r\nis not a number"};
  study.characters.push_back(refused);
  study.characters[1].d = std::numeric_limits<float>::quiet_NaN();  // weighed, no D
  study.characters[1].weights = methods::compute_weights(study.characters[1].d);
  study.characters[1].notes = {"D is 0/0 for 2 species"};
  EXPECT_EQ(written(nexus_weights, study, weights_of(WeightChoice::wa, "runs/[1]\nbees.csv")),
            "[Weights of aggregate potential (WA) by taxweight, for runs/(1) bees.csv]\n"
            "BEGIN ASSUMPTIONS;\n"
            "\t[2 colour: D not defined (D is 0/0 for 2 species), weight 1]\n"
            "\t[3 size (mm) of head: not weighed (the cell ')' on line 4  is not a number), "
            "weight 1]\n"
            "\tWTSET * taxweight_WA = 2.67: 1, 1: 2 3;\n"
            "END;\n");
}

TEST(Exports, DialogueAnswersOfOneModeRunBackToTheSameDegree) {
  const Study study = three_species();
  const WeighedStudy w = weigh_study(study, fixed_q(5.91f));
  const DialogueAnswers continuous_run = dialogue_answers(study, w, std::nullopt);
  EXPECT_EQ(written_answers(study, w, continuous_run),
            "2\n3\n'Apis'\n'Bombus'\n'Melipona'\n"
            "'wing'\n2\n5.91\n1\n2\n3\n4\n10\n11\n0\n"
            "0\n");
  EXPECT_EQ(continuous_run.left_out,
            (std::vector<std::string>{"colour (discrete, and the run is continuous)",
                                      "tail (specimens per species differ)"}));
  const auto run = test_support::run_dialogue_in_memory(written_answers(study, w, continuous_run));
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.degrees.size(), 1u);
  EXPECT_EQ(bits(run.degrees[0]), bits(w.characters[0].d));

  const DialogueAnswers discrete_run = dialogue_answers(study, w, CharacterKind::discrete);
  EXPECT_EQ(written_answers(study, w, discrete_run),
            "1\n3\n'Apis'\n'Bombus'\n'Melipona'\n"
            "'colour'\n2\n'red'\n'blue'\n1\n1\n1\n1\n2\n1\n0\n"
            "0\n");
  const auto discrete_dialogue =
      test_support::run_dialogue_in_memory(written_answers(study, w, discrete_run));
  ASSERT_EQ(discrete_dialogue.degrees.size(), 1u);
  EXPECT_EQ(bits(discrete_dialogue.degrees[0]), bits(w.characters[1].d));
}

TEST(Exports, DialogueAnswersKeepNamesAsTheDialogueStoresThem) {
  Study study;
  study.species = {"Apis mellifera (Linnaeus, 1758)", "It's", "x"};
  study.characters.push_back(discrete("colour of the\nhind wing", {"red", "blue"}, {0, 1, 1}));
  const WeighedStudy w = weigh_study(study, {});
  const std::string answers = written_answers(study, w, dialogue_answers(study, w, std::nullopt));
  EXPECT_EQ(answers,
            "1\n3\n'Apis mellifera (Linn'\n'It''s'\n'x'\n"
            "'colour of the hind w'\n2\n'red'\n'blue'\n1\n1\n2\n1\n2\n1\n0\n"
            "0\n");
  const auto run = test_support::run_dialogue_in_memory(answers);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Code:  colour of the hind w in It's                *"),
            std::string::npos);
}

// The statistics beside the weight, worked by hand for the wing of
// three_species: means 1.5, 3.5 and 10.5 of two specimens each, each with
// sd sqrt(0.5) and se 0.5; grand mean 31/6, so SS between
// 2 ((1.5 - 31/6)^2 + (3.5 - 31/6)^2 + (10.5 - 31/6)^2) = 268/3 on 2 df and
// SS within 3 x 0.5 = 1.5 on 3; F = (134/3) / 0.5, and for 2 numerator df
// p = (1 + 2F/3)^-1.5. Each pair's lsd is q sqrt(0.5 / 2 (1/2 + 1/2)) =
// 5.91 x 0.5; p adj is R's ptukey(difference / 0.5, 3, 3, lower.tail = FALSE).
TEST(Exports, AnalysisOfVarianceByHand) {
  WeighOptions options = fixed_q(5.91f);
  options.comparisons = true;
  const WeighedStudy w = weigh_study(three_species(), options);
  const CharacterWeight& wing = w.characters[0];
  ASSERT_TRUE(wing.analysis);
  const datafile::MeasuredStatistics& a = *wing.analysis;
  EXPECT_EQ(a.anova.df_between, 2);
  EXPECT_EQ(a.anova.df_within, 3);
  EXPECT_NEAR(a.anova.ss_between, 268.0 / 3.0, 1e-12);
  EXPECT_NEAR(a.anova.ss_within, 1.5, 1e-12);
  EXPECT_NEAR(a.anova.ms_between, 134.0 / 3.0, 1e-12);
  EXPECT_NEAR(a.anova.ms_within, 0.5, 1e-12);
  EXPECT_NEAR(a.anova.f, 268.0 / 3.0, 1e-10);
  EXPECT_NEAR(a.anova.p, std::pow(1.0 + 2.0 * (268.0 / 3.0) / 3.0, -1.5), 1e-12);
  const double means[] = {1.5, 3.5, 10.5};
  for (std::size_t j = 0; j < 3; ++j) {
    const auto& s = a.species[j];
    EXPECT_EQ(s.n, 2);
    EXPECT_NEAR(s.mean, means[j], 1e-12);
    EXPECT_NEAR(s.sd, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(s.se, 0.5, 1e-12);
    EXPECT_NEAR(s.min, means[j] - 0.5, 1e-12);
    EXPECT_NEAR(s.max, means[j] + 0.5, 1e-12);
  }
  EXPECT_FALSE(w.characters[1].analysis);  // discrete

  // The pairs in the method's order, the higher mean first; the method's
  // lsd 2.955 parts Apis from Bombus (2) not, the others (9, 7) yes.
  struct Expected {
    std::size_t first, second;
    double difference, p_adjusted;
    bool differ;
  };
  // p adj = P(Q > d / 0.5) for k = 3 and 3 residual df, by a 30-digit
  // integration (mpmath's quad, over the scale and the largest of the
  // normals; studentized/mp_reference.py 18 3 3 -15 3 gives the same 20
  // digits for d = 9). R's ptukey is coarse here (0.128822, 0.00217131,
  // 0.00450638).
  const Expected expected[] = {{1, 0, 2.0, 0.12882137047966760, false},
                               {2, 0, 9.0, 0.0021505824267425291, true},
                               {2, 1, 7.0, 0.0044965906333766170, true}};
  std::vector<datafile::SpeciesPair> pairs;
  for_each_species_pair(wing, [&](const datafile::SpeciesPair& p) { pairs.push_back(p); });
  ASSERT_EQ(pairs.size(), 3u);
  const double lsd = 5.91 * 0.5;
  for (std::size_t i = 0; i < 3; ++i) {
    const datafile::SpeciesPair& p = pairs[i];
    EXPECT_EQ(p.first, expected[i].first) << i;
    EXPECT_EQ(p.second, expected[i].second) << i;
    EXPECT_NEAR(p.tukey.difference, expected[i].difference, 1e-12) << i;
    EXPECT_NEAR(p.tukey.lsd, lsd, 1e-6) << i;  // q is the float 5.91
    EXPECT_NEAR(p.tukey.lwr, expected[i].difference - lsd, 1e-6) << i;
    EXPECT_NEAR(p.tukey.upr, expected[i].difference + lsd, 1e-6) << i;
    EXPECT_NEAR(p.tukey.p_adjusted, expected[i].p_adjusted, 1e-12 * expected[i].p_adjusted) << i;
    EXPECT_EQ(p.differ, expected[i].differ) << i;
  }

  // The long tables carry the same figures.
  WriteOptions comma;
  comma.decimal_comma = true;
  const auto species = read_csv(written(species_csv, w, {}), ',');
  ASSERT_EQ(species.size(), 1u + 3u + 3u);  // wing and tail, three species each
  EXPECT_EQ(species[0], (std::vector<std::string>{"character", "species", "n", "mean", "sd", "se",
                                                  "min", "max", "letters"}));
  EXPECT_EQ(species[3][1], "Melipona");
  EXPECT_EQ(species[3][3], "10.5");
  EXPECT_EQ(species[3][5], "0.5");
  const auto rows = read_csv(written(pairs_csv, w, comma), ';');
  ASSERT_EQ(rows.size(), 1u + 3u + 3u);
  EXPECT_EQ(rows[2][1], "Melipona");
  EXPECT_EQ(rows[2][2], "Apis");
  EXPECT_EQ(rows[2][3], "9");
  EXPECT_EQ(rows[2][8], "TRUE");
  EXPECT_EQ(rows[1][8], "FALSE");
  EXPECT_NE(rows[2][4].find(','), std::string::npos);  // lwr 6,045 with a decimal comma
}

// Species whose spread differs: the note names the Brown-Forsythe p; the
// even ones of three_species get none.
TEST(WeighStudy, UnequalVariancesAreNoted) {
  Study study = three_species();
  study.characters.push_back(continuous("spread", {{0, 10, 20, 30, 40, 50},
                                                   {1, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f},
                                                   {2, 2.1f, 2.2f, 2.3f, 2.4f, 2.5f}}));
  const WeighedStudy w = weigh_study(study, {});
  const CharacterWeight& spread = w.characters[3];
  ASSERT_TRUE(spread.analysis);
  ASSERT_LT(spread.analysis->brown_forsythe.p, 0.05);
  EXPECT_NE(joined_notes(spread).find("variances differ between species: Brown\xE2\x80\x93"
                                      "Forsythe p = "),
            std::string::npos);
  for (std::size_t i : {0u, 2u}) {
    EXPECT_EQ(joined_notes(w.characters[i]).find("variances differ"), std::string::npos);
  }
}

}  // namespace
}  // namespace taxweight::datafile
