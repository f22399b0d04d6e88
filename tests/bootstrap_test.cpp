// taxweight weigh --bootstrap, through the command line: the range of D and
// the share that keeps the grade, worked by hand for designs small enough to
// enumerate; the same bytes for every number of threads; the fields of the
// tables only with the option; and the values it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/support/test_streams.h"

namespace taxweight::app {
namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

Result run(std::vector<std::string> args) {
  test_support::StringSink out;
  test_support::StringSink err;
  const Streams streams{out, false, err, false};
  std::vector<const char*> argv{"taxweight"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Result result;
  result.status = run_command_line(static_cast<int>(argv.size()), argv.data(), streams);
  result.out = out.bytes;
  result.err = err.bytes;
  return result;
}

std::string written(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + "/bootstrap_" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A CSV table without quoted fields: the header's names to each record's fields.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
      if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(std::move(fields));
  }
  return rows;
}

std::string field(const std::vector<std::vector<std::string>>& rows, std::size_t row,
                  const std::string& name) {
  for (std::size_t i = 0; i < rows.front().size(); ++i) {
    if (rows.front()[i] == name) return rows.at(row).at(i);
  }
  ADD_FAILURE() << "no field " << name;
  return {};
}

// Species A 1 3 and B 2 4 with q = 4 (the design of stability_test.cpp): the
// sample's means 2 and 3 are within its lsd 4, D = 0. A resample repeats one
// specimen of both species in 4 of the 16 equally likely cases, a mean
// square of 0 and D = 5; in the others D = 0. With 1000 resamples about 250
// are 5: the 2.5% point is 0, the 97.5% point (between the 975th and 976th
// smallest) 5, and the grade of D = 0 is kept in about 3/4 of them.
//
// Colour: five species, three red and two blue, D = 5 (5 - 2 sqrt 6) / 3.
// Leaving out a red one leaves 2 and 2 (D = 0, the same grade); a blue one,
// 3 and 1 (D = 5 (4 - 2 sqrt 3) / 2 = 1.3397, the next grade): 3 of 5 keep it.
const std::string kEnumerated =
    "species,length\n"
    "A,1\nA,3\nB,2\nB,4\n";
const std::string kColours =
    "species,colour\n"
    "A,red\nB,red\nC,red\nD,blue\nE,blue\n";

TEST(Bootstrap, TheRangeAndShareOfAnEnumeratedDesign) {
  const std::string table = written("enumerated.csv", kEnumerated);
  const Result r =
      run({"weigh", table, "--continuous", "--q", "4", "--bootstrap", "1000", "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csv_rows(r.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(field(rows, 1, "D"), "0");
  EXPECT_EQ(field(rows, 1, "D_low"), "0");
  EXPECT_EQ(field(rows, 1, "D_high"), "5");
  EXPECT_EQ(field(rows, 1, "samples"), "1000");
  const double kept = std::stod(field(rows, 1, "grade_kept"));
  // The binomial's standard deviation is sqrt(3/16 / 1000) = 0.0137.
  EXPECT_NEAR(kept, 0.75, 5 * 0.0137);
  const double count = kept * 1000;
  EXPECT_EQ(count, std::round(count));
  std::ostringstream percent;
  percent << count / 10;
  EXPECT_EQ(field(rows, 1, "stability"),
            "D 0.0000 to 5.0000 (95%); grade kept in " + percent.str() + "% of 1000 resamples");
}

TEST(Bootstrap, EachSpeciesOfADiscreteCharacterLeftOut) {
  const std::string table = written("colours.csv", kColours);
  const Result r = run({"weigh", table, "--discrete", "--bootstrap", "10", "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csv_rows(r.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::stod(field(rows, 1, "D_low")), 0.0);
  EXPECT_NEAR(std::stod(field(rows, 1, "D_high")), 5 * (4 - 2 * std::sqrt(3.0)) / 2, 1e-5);
  EXPECT_EQ(std::stod(field(rows, 1, "grade_kept")), 0.6);
  EXPECT_EQ(field(rows, 1, "samples"), "5");  // the species, whatever N
  EXPECT_EQ(field(rows, 1, "stability"),
            "D 0.0000 to 1.3397 (species left out); grade kept in 3 of 5 species left out");
}

// Twelve measured characters of six species, four specimens each, whose
// means overlap so that the resamples move D.
std::string many_characters() {
  std::string text = "species";
  for (int c = 0; c < 12; ++c) {
    text += ",m";
    text += std::to_string(c);
  }
  text += ",colour\n";
  const char* colours[] = {"red", "red", "blue", "blue", "green", "red"};
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 4; ++i) {
      text += 'S';
      text += std::to_string(j);
      for (int c = 0; c < 12; ++c) {
        const int v = (j * 7 + i * 13 + c * 5 + i * j * c) % 23;
        text += ',';
        text += std::to_string(j * (c % 4));
        text += '.';
        text += std::to_string(v);
      }
      text += std::string(",") + colours[j] + "\n";
    }
  }
  return text;
}

TEST(Bootstrap, TheSameBytesForEveryNumberOfThreadsAndAnotherSeedOthers) {
  const std::string table = written("many.csv", many_characters());
  const std::string dir = testing::TempDir();
  for (const std::string format : {"text", "csv", "json"}) {
    const auto weigh = [&](const std::string& jobs, const std::string& seed) {
      const std::string plot = dir + "/bootstrap_" + format + jobs + seed + ".svg";
      Result r = run({"weigh", table, "--discrete", "colour", "--bootstrap", "300", "--seed", seed,
                      "--jobs", jobs, "--format", format, "--plot", plot});
      EXPECT_EQ(r.status, 0) << r.err;
      return r.out + read(plot);
    };
    const std::string one = weigh("1", "7");
    EXPECT_EQ(weigh("8", "7"), one) << format;
    EXPECT_EQ(weigh("3", "7"), one) << format;
    EXPECT_NE(weigh("8", "8"), one) << format;
  }
}

// The fields the run writes without --bootstrap keep their bytes with it:
// the records gain fields after the others, and JSON's records all the same
// keys, null where a character has none.
TEST(Bootstrap, OnlyNewFieldsAfterTheOthers) {
  const std::string table = written("many_again.csv", many_characters());
  const std::vector<std::string> plain = {"weigh", table, "--discrete", "colour", "--format"};
  auto with = [&](std::vector<std::string> args, const std::string& format, bool resampled) {
    args.push_back(format);
    if (resampled) args.insert(args.end(), {"--bootstrap", "50"});
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const auto before = csv_rows(with(plain, "csv", false));
  const auto after = csv_rows(with(plain, "csv", true));
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(after[i].size(), before[i].size() + 5);
    EXPECT_EQ(std::vector<std::string>(after[i].begin(),
                                       after[i].begin() + static_cast<long>(before[i].size())),
              before[i]);
  }
  EXPECT_EQ(std::vector<std::string>(after[0].end() - 5, after[0].end()),
            (std::vector<std::string>{"stability", "D_low", "D_high", "grade_kept", "samples"}));

  const auto json_before = nlohmann::ordered_json::parse(with(plain, "json", false));
  const auto json_after = nlohmann::ordered_json::parse(with(plain, "json", true));
  ASSERT_EQ(json_before.size(), json_after.size());
  for (std::size_t i = 0; i < json_before.size(); ++i) {
    EXPECT_FALSE(json_before[i].contains("D_low"));
    nlohmann::ordered_json kept = json_after[i];
    for (const char* key : {"stability", "D_low", "D_high", "grade_kept", "samples"}) {
      ASSERT_TRUE(kept.contains(key)) << key;
      kept.erase(key);
    }
    EXPECT_EQ(kept, json_before[i]);
    // The doubles of JSON are those of CSV, to the last bit.
    const std::string low = after[i + 1][after[0].size() - 4];
    if (low.empty()) {
      EXPECT_TRUE(json_after[i]["D_low"].is_null());
    } else {
      EXPECT_EQ(json_after[i]["D_low"].get<double>(), std::stod(low));
    }
  }

  const std::string text_before = with(plain, "text", false);
  const std::string text_after = with(plain, "text", true);
  EXPECT_EQ(text_before.find("stability of D"), std::string::npos);
  EXPECT_NE(text_after.find("stability of D"), std::string::npos);
}

// A whisker over each bar from the 2.5% to the 97.5% point, at the scale of
// the bars, and a line that says what they are; none without --bootstrap.
TEST(Bootstrap, ThePictureDrawsTheRangeOverEachBar) {
  const std::string table = written("enumerated_plot.csv", kEnumerated);
  const std::string plot = testing::TempDir() + "/bootstrap_enumerated.svg";
  ASSERT_EQ(run({"weigh", table, "--continuous", "--q", "4", "--plot", plot}).status, 0);
  const std::string without = read(plot);
  EXPECT_EQ(without.find("stability"), std::string::npos);
  ASSERT_EQ(run({"weigh", table, "--continuous", "--q", "4", "--bootstrap", "1000", "--plot", plot})
                .status,
            0);
  const std::string with = read(plot);
  const std::size_t group = with.find("<g class=\"stability\"");
  ASSERT_NE(group, std::string::npos);
  EXPECT_EQ(with.find("<g class=\"stability\"", group + 1), std::string::npos);
  // D from 0 to 5: the whisker spans the five bands.
  const std::size_t bar = with.find("class=\"bar\"");
  ASSERT_NE(bar, std::string::npos);
  const std::size_t x = with.find(" x=\"", bar) + 4;
  const double x0 = std::stod(with.substr(x));
  const std::size_t x1 = with.find("x1=\"", group) + 4;
  const std::size_t x2 = with.find("x2=\"", group) + 4;
  const double band =
      std::stod(with.substr(with.find("width=\"", with.find("class=\"band\"")) + 7));
  EXPECT_EQ(std::stod(with.substr(x1)), x0);
  EXPECT_EQ(std::stod(with.substr(x2)), x0 + 5 * band);
  EXPECT_NE(with.find("class=\"stability-legend\""), std::string::npos);
  EXPECT_NE(with.find("over 1000 resamples"), std::string::npos);
}

TEST(Bootstrap, ValuesAndCompanionsItRefuses) {
  const std::string table = written("refused.csv", kEnumerated);
  const std::string n = "--bootstrap: N must be a whole number from 1 to 1000000, not ";
  const std::string s = "--seed: S must be a whole number from 0 to 2^64 - 1, not ";
  const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
      {{"--bootstrap", "0"}, n + "0"},
      {{"--bootstrap", "-5"}, n + "-5"},
      {{"--bootstrap", "1.5"}, n + "1.5"},
      {{"--bootstrap", "1000001"}, n + "1000001"},
      {{"--bootstrap", "10", "--seed", "-1"}, s + "-1"},
      {{"--bootstrap", "10", "--seed", "18446744073709551616"}, s + "18446744073709551616"},
      {{"--seed", "3"}, "--seed has no effect without --bootstrap"},
      {{"--bootstrap", "10", "--format", "nexus"},
       "--bootstrap has no effect with --format nexus and no --plot"},
      {{"--bootstrap", "10", "--precision", "double"},
       "--bootstrap has no effect with --precision double: the resamples are weighed by the "
       "method, in single precision"},
  };
  for (const auto& [options, message] : refusals) {
    std::vector<std::string> args = {"weigh", table};
    args.insert(args.end(), options.begin(), options.end());
    const Result r = run(args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "taxweight: " + message + "; see taxweight --help\n");
  }
  // The bounds themselves are taken.
  EXPECT_EQ(run({"weigh", table, "--bootstrap", "1", "--seed", "18446744073709551615"}).status, 0);
}

}  // namespace
}  // namespace taxweight::app
