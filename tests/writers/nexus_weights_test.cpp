// The WTSET of taxweight weigh --format nexus, appended to the matrix it
// weighs and read back by NCL: the weights land on the block weighed, and
// the comments of characters not weighed do not break the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/written.h"
#include "tests/writers/ncl_read_back.h"
#include "writers/writers.h"

namespace taxweight::datafile {
namespace {

using test_support::written;

// Three bees in two character blocks: the first, weighed, has three
// characters, the second two (a WTSET of three weights meant for the first
// is an error in the second).
std::string matrix(const std::string& first_title, const std::string& second_title) {
  return "#NEXUS\n"
         "BEGIN TAXA; DIMENSIONS NTAX=3; TAXLABELS Apis Bombus Melipona; END;\n"
         "BEGIN CHARACTERS;" +
         first_title +
         " DIMENSIONS NCHAR=3; FORMAT SYMBOLS=\"01\";\n"
         "  MATRIX Apis 010 Bombus 100 Melipona 111; END;\n"
         "BEGIN CHARACTERS;" +
         second_title +
         " DIMENSIONS NCHAR=2; FORMAT SYMBOLS=\"01\";\n"
         "  MATRIX Apis 01 Bombus 10 Melipona 11; END;\n";
}

CharacterWeight weighed(std::string name, float d) {
  CharacterWeight c;
  c.name = std::move(name);
  c.weighed = true;
  c.d = d;
  c.weights = methods::compute_weights(d);
  return c;
}

// D 3.3333333 and 0.8578646 (WD 4.33 and 1.86), and a character not weighed
// whose name and reason hold brackets and line breaks.
WeighedStudy weighed_block(const std::string& title, std::int32_t blocks) {
  WeighedStudy study;
  study.species = {"Apis", "Bombus", "Melipona"};
  study.block_title = title;
  study.character_blocks = blocks;
  study.characters = {weighed("wing", 3.3333333f), weighed("colour", 0.8578646f)};
  CharacterWeight refused;
  refused.name = "size [mm]\nof head";
  refused.notes = {"eliminated ]in the file[\r\nby ELIMINATE"};
  study.characters.push_back(refused);
  return study;
}

TEST(NexusWeights, NclReadsTheWeightsBackOnTheBlockWeighed) {
  struct Case {
    std::string first_title, second_title;  // the TITLE commands of the matrix
    std::string block_title;                // the first block's, as the reader gives it
    std::string ncl_title;                  // as NCL names it
  };
  const Case cases[] = {
      {" TITLE Character_Matrix;", " TITLE 'Second matrix';", "Character Matrix",
       "Character Matrix"},
      {" TITLE 'Bee''s [first] matrix';", "", "Bee's [first] matrix", "Bee's [first] matrix"},
      {"", "", "", "Untitled CHARACTERS Block 1"},
  };
  for (const Case& c : cases) {
    WriteOptions options;
    options.source = "bees [2024].nex";
    const std::string nexus = matrix(c.first_title, c.second_title) +
                              written(nexus_weights, weighed_block(c.block_title, 2), options);
    std::string error;
    const std::vector<test_support::NclBlock> blocks = test_support::ncl_read(nexus, error);
    ASSERT_EQ(error, "") << nexus;
    ASSERT_EQ(blocks.size(), 2u) << nexus;
    EXPECT_EQ(blocks[0].title, c.ncl_title);
    // The underscore of an unquoted NEXUS word is a blank.
    EXPECT_EQ(blocks[0].weight_set, "taxweight WD") << nexus;
    EXPECT_EQ(blocks[0].weights, (std::vector<double>{4.33, 1.86, 1.0})) << nexus;
    EXPECT_TRUE(blocks[1].weights.empty()) << nexus;
  }
}

// A matrix with a default WTSET * of its own keeps it: the WTSET appended is
// not a second default, and the file still reads.
TEST(NexusWeights, BesideTheFilesOwnDefaultTheWeightsAreNotTheDefault) {
  const std::string own =
      "BEGIN ASSUMPTIONS;\n  WTSET * theirs (CHARACTERS = 'Character Matrix') = 2: 1-3;\nEND;\n";
  WeighedStudy study = weighed_block("Character Matrix", 2);
  study.default_weight_set = true;
  const std::string nexus = matrix(" TITLE 'Character Matrix';", " TITLE other;") + own +
                            written(nexus_weights, study, {});
  std::string error;
  const std::vector<test_support::NclBlock> blocks = test_support::ncl_read(nexus, error);
  ASSERT_EQ(error, "") << nexus;
  ASSERT_EQ(blocks.size(), 2u) << nexus;
  EXPECT_EQ(blocks[0].weight_set, "theirs") << nexus;
  EXPECT_EQ(blocks[0].weights, (std::vector<double>{2, 2, 2})) << nexus;
  EXPECT_NE(nexus.find("WTSET taxweight_WD (CHARACTERS = 'Character Matrix') = "),
            std::string::npos)
      << nexus;
}

}  // namespace
}  // namespace taxweight::datafile
