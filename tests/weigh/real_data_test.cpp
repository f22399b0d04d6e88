// Real measurements from R's data sets, weighed as a taxonomist's tables
// are, against R's own Tukey test of them (TukeyHSD, which takes the
// Tukey-Kramer form for unequal counts): the same pairs differ, so D is the
// same. The tables and R's counts are in tests/data/r_datasets (README.md
// there says how they were made).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "readers/table/table_reader.h"
#include "study/byte_source.h"
#include "tests/readers/table_inputs.h"
#include "weigh/weigh.h"

namespace taxweight::datafile {
namespace {

const std::string kFolder = TAXWEIGHT_R_DATASETS;

struct RsVerdict {
  std::string data_set, character;
  int differ = 0, pairs = 0;
};

std::vector<RsVerdict> rs_verdicts() {
  std::ifstream file(kFolder + "/tukey_hsd.csv");
  std::vector<RsVerdict> verdicts;
  std::string line;
  std::getline(file, line);  // the header
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    verdicts.push_back(
        {fields.at(0), fields.at(1), std::stoi(fields.at(3)), std::stoi(fields.at(4))});
  }
  return verdicts;
}

TEST(RealData, EveryMeasuredCharacterIsWeighedAsRsTukeyTestHasIt) {
  const std::vector<RsVerdict> verdicts = rs_verdicts();
  ASSERT_FALSE(verdicts.empty());
  std::map<std::string, WeighedStudy> weighed;
  for (const RsVerdict& r : verdicts) {
    if (!weighed.contains(r.data_set)) {
      const std::string bytes = test_support::file_bytes(kFolder + "/" + r.data_set + ".csv");
      MemorySource source(bytes);
      DataInput input(source, r.data_set + ".csv");
      TableOptions table;
      table.forced_kind = CharacterKind::continuous;
      weighed[r.data_set] = weigh_study(read_table(input, table), {});
    }
    SCOPED_TRACE(r.data_set + " " + r.character);
    const std::vector<CharacterWeight>& characters = weighed[r.data_set].characters;
    const auto c = std::find_if(characters.begin(), characters.end(),
                                [&](const CharacterWeight& w) { return w.name == r.character; });
    ASSERT_NE(c, characters.end());
    ASSERT_TRUE(c->weighed) << joined_notes(*c);
    EXPECT_NEAR(c->d, 5.0 * r.differ / r.pairs, 1e-6) << joined_notes(*c);
  }
}

}  // namespace
}  // namespace taxweight::datafile
