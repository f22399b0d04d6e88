// The weighing of a study and its exports, on studies built by hand: every
// figure worked out from the methods, every byte of each export written out.
#include "datafile/weigh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "datafile/writers.h"
#include "tests/support/dialogue_run.h"

namespace taxweight::datafile {
namespace {

// Comparing bit patterns holds a result to its last bit, where EXPECT_EQ on a float would also let
// -0 pass for 0.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// `state_of` holds one entry per species, in the order of `Study::species`: a 0-based index into
// `states`, or -1 where the species is not coded. With red and blue, {0, 0, 1} reads red, red,
// blue.
Character discrete(std::string name, std::vector<std::string> states,
                   std::vector<std::int32_t> state_of) {
  Character c;
  c.name = std::move(name);
  c.kind = CharacterKind::discrete;
  c.discrete.states = std::move(states);
  c.discrete.state_of = std::move(state_of);
  return c;
}

// Lays the species end to end in `values` and marks their bounds in `start`: species i owns the
// values from start[i] up to, not including, start[i + 1]. The tail below, {5, 6}, {7}, {8, 9},
// gives the values 5 6 7 8 9 and the starts 0 2 3 5.
Character continuous(std::string name, const std::vector<std::vector<float>>& species) {
  Character c;
  c.name = std::move(name);
  c.kind = CharacterKind::continuous;
  // The leading 0 makes `start` one longer than the number of species, so the last species has an
  // end like the others.
  c.continuous.start.push_back(0);
  for (const auto& values : species) {
    c.continuous.values.insert(c.continuous.values.end(), values.begin(), values.end());
    // Taken after the insert, so it is the end of this species and the start of the next. A
    // species without values repeats the previous bound.
    c.continuous.start.push_back(c.continuous.values.size());
  }
  return c;
}

// Three species: the worked example of the continuous method (1 and 2, 3 and
// 4, 10 and 11), a colour coded red, red, blue, and a tail measured twice,
// once and twice.
Study three_species() {
  // The tests pick characters by position, 0 wing, 1 colour, 2 tail, and the exports are written
  // out in this order, so a new character belongs at the end and changes the expected texts.
  Study study;
  study.species = {"Apis", "Bombus", "Melipona"};
  study.characters.push_back(continuous("wing", {{1, 2}, {3, 4}, {10, 11}}));
  study.characters.push_back(discrete("colour", {"red", "blue"}, {0, 0, 1}));
  study.characters.push_back(continuous("tail", {{5, 6}, {7}, {8, 9}}));
  return study;
}

// Sets q by hand, so that the least significant difference can be worked out on paper whatever the
// table gives.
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
  // The 0.5 under the root is the residual mean square: each value lies 0.5 from its species'
  // mean, so the squares add up to 1.5, over 6 - 3 = 3 degrees of freedom.
  EXPECT_EQ(bits(wing.lsd), 0x403D1EB8u);
  EXPECT_EQ(bits(wing.d), 0x40555555u);
  EXPECT_EQ(wing.means, (std::vector<float>{1.5f, 3.5f, 10.5f}));
  EXPECT_EQ(wing.grade, 3);
  // Counts 2 and 1: g = sqrt(2) = 1.4142135, D = 5 (3 - 2g) = 0.8578646.
  const CharacterWeight& colour = w.characters[1];
  EXPECT_TRUE(colour.weighed);
  EXPECT_EQ(colour.states, 2);
  EXPECT_EQ(bits(colour.d), 0x3F5B9D04u);
  // In the weights expected in this file WD is D + 1 and WA is 6 - D: here 1.8578646 and
  // 5.1421356, for the wing 4.333333 and 2.666667.
  EXPECT_EQ(bits(colour.weights.wd), 0x3FEDCE82u);  // 1.8578646
  EXPECT_EQ(colour.grade, 0);
  const CharacterWeight& tail = w.characters[2];
  EXPECT_FALSE(tail.weighed);
  // With 2, 1 and 2 specimens there is no single number to report, and -1 stands for that; the
  // exports turn it into an empty field or null.
  EXPECT_EQ(tail.specimens, -1);
  // The three escapes are an en dash in UTF-8. The literal is broken before the 2 because a hex
  // escape takes in every hex digit that follows, and \x932 would not fit a char.
  EXPECT_EQ(joined_notes(tail),
            "specimens per species differ; specimens per species 1\xE2\x80\x93"
            "2");
  EXPECT_FALSE(w.all_weighed());
}

TEST(WeighStudy, TheTableValueOfTheStudentizedRangeByDefault) {
  // 3 species, 3 residual degrees of freedom: q = 5.91 in the tables at 5%,
  // 10.62 at 1%; both leave the same single pair alike.
  for (const double alpha : {0.05, 0.01}) {
    WeighOptions options;
    options.alpha = alpha;
    // Copied, not bound to a reference: the weighed study is a temporary that is gone after this
    // statement.
    const CharacterWeight wing = weigh_study(three_species(), options).characters[0];
    // The tables give two decimals, so a computed q may differ from them by half a unit of the
    // second, 0.005.
    EXPECT_NEAR(wing.q, alpha == 0.05 ? 5.91 : 10.62, 0.005) << alpha;
    // At 1% the least significant difference is 10.62 * 0.5 = 5.31, at 5% it is 2.955. Both fall
    // between the differences 2 and 7, so D stays the same to the bit.
    EXPECT_EQ(bits(wing.d), 0x40555555u) << alpha;
  }
}

TEST(WeighStudy, WhatTheMethodsCannotWeigh) {
  Study study;
  study.species = {"A", "B", "C", "D"};
  study.characters.push_back(discrete("size", {"large"}, {0, 0, 0, 0}));
  study.characters.push_back(discrete("empty", {}, {-1, -1, -1, -1}));
  study.characters.push_back(discrete("hairs", {"sparse", "dense", "none"}, {0, 1, 2, -1}));
  // Four values less four species leave 0 degrees of freedom, so there is no residual mean square
  // to divide out.
  study.characters.push_back(continuous("once", {{1}, {2}, {3}, {4}}));
  Character unreadable = continuous("length", {{}, {}, {}, {}});
  // A reason set here comes back as the whole note, in place of what the method would say about
  // four species without values.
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
  // `notes` and `weighed` run parallel to the characters pushed above; a new case needs an entry
  // in both, at the same position.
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
  // `weighed` is true even though D is undefined, so code that uses D has to allow for NaN as well
  // as for characters not weighed.
  EXPECT_TRUE(c.weighed);
  // NaN is unequal to itself, so EXPECT_EQ could not check this.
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
  // Searched for, not compared whole, so the test does not depend on the figures or further notes
  // that follow.
  EXPECT_NE(joined_notes(c).find("rounding-sensitive: residual mean square"), std::string::npos)
      << joined_notes(c);
}

TEST(WeighStudy, NamesThePairNearestTheLeastSignificantDifference) {
  // q = 4: dms = 4 * sqrt(0.5) / sqrt(2) = 2 exactly, the first pair's
  // difference: 0.00% of the LSD.
  const CharacterWeight wing = weigh_study(three_species(), fixed_q(4.0f)).characters[0];
  // The means 1.5 and 3.5 differ by exactly the 2 of the limit. The other differences, 7 and 9,
  // lie far from it, and the note names the one pair.
  EXPECT_EQ(joined_notes(wing), "rounding-sensitive: pair Apis/Bombus at 0.00% of the LSD");
}

// ---- The exports -----------------------------------------------------------

WriteOptions in_order(RowOrder order) {
  WriteOptions options;
  options.order = order;
  return options;
}

// `source` is the name that the NEXUS export puts in its opening comment.
WriteOptions weights_of(WeightChoice weights, const std::string& source) {
  WriteOptions options;
  options.weights = weights;
  options.source = source;
  return options;
}

TEST(Exports, CsvOneRowPerCharacterInFileOrder) {
  Study study = three_species();
  study.characters[0].name = "wing, length";  // a comma: quoted
  // A column that does not apply stays empty but keeps its comma: the wing has no states, the
  // colour no specimens or q, and the tail has seven empty fields before its note. The notes are
  // joined by semicolons, so they need no quotes.
  EXPECT_EQ(
      csv_table(weigh_study(study, fixed_q(5.91f)), {}),
      "character,kind,species,states,specimens,q,D,grade,WD,WA,note\n"
      "\"wing, length\",continuous,3,,2,5.91,3.3333333,Discriminative "
      "character,4.333333,2.666667,\n"
      "colour,discrete,3,2,,,0.8578646,Very aggregative character,1.8578646,5.1421356,\n"
      "tail,continuous,3,,,,,,,,specimens per species differ; specimens per species 1\xE2\x80\x93"
      "2\n");
}

TEST(Exports, TextTableAligned) {
  const WeighedStudy w = weigh_study(three_species(), fixed_q(5.91f));
  // States and specimens share one column here, so the 2 of the wing counts specimens and the 2 of
  // the colour states. D is rounded to four decimals and the weights to two, and a row without a
  // note ends at its last figure, without padding.
  const std::string expected =
      "character  kind        species  states/specimens     q       D  grade                       "
      "  WD    WA  note\n"
      "wing       continuous        3                 2  5.91  3.3333  Discriminative character    "
      "4.33  2.67\n"
      "colour     discrete          3                 2        0.8579  Very aggregative character  "
      "1.86  5.14\n"
      "tail       continuous        3                                                              "
      "            specimens per species differ; specimens per species 1\xE2\x80\x93"
      "2\n";
  EXPECT_EQ(text_table(w, {}), expected);
  // By weight: wing (WD 4.33), colour (1.86), then tail, not weighed.
  const std::string sorted = text_table(w, in_order(RowOrder::weight));
  // The newline before each name ties the match to the start of a row.
  EXPECT_LT(sorted.find("\nwing "), sorted.find("\ncolour "));
  EXPECT_LT(sorted.find("\ncolour "), sorted.find("\ntail "));
}

TEST(Exports, JsonRecordsWithNullForWhatIsNotThere) {
  const WeighedStudy w = weigh_study(three_species(), fixed_q(5.91f));
  const std::string json = json_table(w, {});
  // Cuts the text just before the brace that closes the first record, which is why the expected
  // text ends in that brace's two blanks of indentation.
  EXPECT_EQ(json.substr(0, json.find("},")),
            "[\n"
            "  {\n"
            "    \"character\": \"wing\",\n"
            "    \"kind\": \"continuous\",\n"
            "    \"species\": 3,\n"
            "    \"states\": null,\n"
            "    \"specimens\": 2,\n"
            "    \"q\": 5.91,\n"
            "    \"D\": 3.3333333,\n"
            "    \"grade\": \"Discriminative character\",\n"
            "    \"WD\": 4.333333,\n"
            "    \"WA\": 2.666667,\n"
            "    \"note\": \"\"\n"
            "  ");
  EXPECT_NE(
      json.find("\"character\": \"tail\",\n    \"kind\": \"continuous\",\n    \"species\": 3,\n"
                "    \"states\": null,\n    \"specimens\": null,\n    \"q\": null,\n"
                "    \"D\": null,\n    \"grade\": null,\n    \"WD\": null,\n    \"WA\": null,\n"),
      std::string::npos)
      << json;
}

TEST(Exports, JsonReplacesInvalidUtf8) {
  Study study = three_species();
  // The byte FF cannot occur in UTF-8; the export puts U+FFFD, the bytes EF BF BD, in its place.
  study.characters[1].name = "colo\xFFur";
  const std::string json = json_table(weigh_study(study, fixed_q(5.91f)), {});
  EXPECT_NE(json.find("\"character\": \"colo\xEF\xBF\xBDur\""), std::string::npos);
}

TEST(Exports, NexusWeightSetWithWeight1ForWhatIsNotWeighed) {
  const WeighedStudy w = weigh_study(three_species(), fixed_q(5.91f));
  // Characters are numbered from 1, so index 2, the tail, is number 3. Each entry reads weight,
  // colon, number, and the asterisk marks the set as the default one.
  EXPECT_EQ(
      nexus_weights(w, weights_of(WeightChoice::wd, "bees.csv")),
      "[Weights of discriminative potential (WD) by taxweight, for bees.csv]\n"
      "BEGIN ASSUMPTIONS;\n"
      "\t[3 tail: not weighed (specimens per species differ; specimens per species 1\xE2\x80\x93"
      "2), weight 1]\n"
      "\tWTSET * taxweight_WD = 4.33: 1, 1.86: 2, 1: 3;\n"
      "END;\n");
  EXPECT_NE(nexus_weights(w, weights_of(WeightChoice::wa, "bees.csv"))
                .find("WTSET * taxweight_WA = 2.67: 1, 5.14: 2, 1: 3;"),
            std::string::npos);
}

TEST(Exports, DialogueAnswersOfOneModeRunBackToTheSameDegree) {
  const Study study = three_species();
  const WeighedStudy w = weigh_study(study, fixed_q(5.91f));
  const DialogueAnswers continuous_run = dialogue_answers(study, w, std::nullopt);
  // The answers in order: 2 for the continuous mode, the number of species and their names, then
  // the character's name, specimens per species, q and the values species by species. The two
  // closing zeros end the run.
  EXPECT_EQ(continuous_run.text,
            "2\n3\n'Apis'\n'Bombus'\n'Melipona'\n"
            "'wing'\n2\n5.91\n1\n2\n3\n4\n10\n11\n0\n"
            "0\n");
  EXPECT_EQ(continuous_run.left_out,
            (std::vector<std::string>{"colour (discrete, and the run is continuous)",
                                      "tail (not weighed)"}));
  const auto run = test_support::run_dialogue_in_memory(continuous_run.text);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.degrees.size(), 1u);
  // Equal bits show that q and the values lost nothing on their way through text and back.
  EXPECT_EQ(bits(run.degrees[0]), bits(w.characters[0].d));

  const DialogueAnswers discrete_run = dialogue_answers(study, w, CharacterKind::discrete);
  // The dialogue counts states from 1 where `state_of` counts from 0: the species' 0, 0, 1 become
  // 1, 1, 2, each followed by a 1.
  EXPECT_EQ(discrete_run.text,
            "1\n3\n'Apis'\n'Bombus'\n'Melipona'\n"
            "'colour'\n2\n'red'\n'blue'\n1\n1\n1\n1\n2\n1\n0\n"
            "0\n");
  const auto discrete_dialogue = test_support::run_dialogue_in_memory(discrete_run.text);
  ASSERT_EQ(discrete_dialogue.degrees.size(), 1u);
  EXPECT_EQ(bits(discrete_dialogue.degrees[0]), bits(w.characters[1].d));
}

TEST(Exports, DialogueAnswersKeepNamesAsTheDialogueStoresThem) {
  Study study;
  study.species = {"Apis mellifera (Linnaeus, 1758)", "It's", "x"};
  study.characters.push_back(discrete("colour of the\nhind wing", {"red", "blue"}, {0, 1, 1}));
  const DialogueAnswers answers = dialogue_answers(study, weigh_study(study, {}), std::nullopt);
  // Names are cut to 20 characters, an apostrophe inside the quotes is doubled, and the line break
  // in the character's name becomes a blank.
  EXPECT_EQ(answers.text,
            "1\n3\n'Apis mellifera (Linn'\n'It''s'\n'x'\n"
            "'colour of the hind w'\n2\n'red'\n'blue'\n1\n1\n2\n1\n2\n1\n0\n"
            "0\n");
  const auto run = test_support::run_dialogue_in_memory(answers.text);
  EXPECT_EQ(run.status, 0);
  // On the screen the doubled apostrophe is a single one again, and the name is padded to 20
  // columns.
  EXPECT_NE(run.out.find("Code:  colour of the hind w in It's                *"),
            std::string::npos);
}

}  // namespace
}  // namespace taxweight::datafile
