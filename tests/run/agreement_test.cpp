// Both roads to the same bits: for generated data files, the D of every
// character in `taxweight weigh --format csv` and in the dialogue run on the
// answers that `--answers` writes for the same data.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/weigh_run.h"
#include "tests/support/dialogue_run.h"
#include "tests/support/seeded_random.h"

namespace taxweight::datafile {
namespace {

using test_support::SeededRandom;

// The D column of the CSV table, by character name ("nan" for NaN).
std::map<std::string, std::string> degrees_of(const std::string& csv) {
  std::map<std::string, std::string> degrees;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    if (fields.size() >= 7) degrees[fields[0]] = fields[6];
  }
  return degrees;
}

std::string bits_text(float d) {
  return std::isnan(d) ? "nan" : std::to_string(std::bit_cast<std::uint32_t>(d));
}

std::string bits_of_text(const std::string& text) {
  float d = 0;
  if (text == "nan") return "nan";
  std::from_chars(text.data(), text.data() + text.size(), d);
  return bits_text(d);
}

// Runs weigh on `bytes`, then the dialogue on its answers; every character
// in the answers must have the same D on both roads. Returns how many were
// compared.
std::size_t compare_roads(const std::string& bytes, const std::string& what) {
  WeighRequest request;
  request.format = OutputFormat::csv;
  request.answers = true;
  MemorySource source(bytes);
  DataInput input(source, what);
  const WeighOutcome outcome = run_weigh(request, choose_reader(input), input);
  EXPECT_TRUE(outcome.read) << what << ": " << outcome.failure;
  const auto degrees = degrees_of(outcome.table);
  if (outcome.answers.empty()) return 0;  // nothing the dialogue can run
  const auto run = test_support::run_dialogue_in_memory(outcome.answers);
  EXPECT_EQ(run.status, 0) << what << ": " << run.err;
  // The characters of the answers are the weighed ones of the mode, in file
  // order; the dialogue names each with its first 20 bytes.
  std::istringstream lines(outcome.table);
  std::string line;
  std::getline(lines, line);
  std::vector<std::string> in_order;
  const auto left_out = [&](const std::string& name) {
    return std::any_of(outcome.answers_left_out.begin(), outcome.answers_left_out.end(),
                       [&](const std::string& entry) { return entry.starts_with(name + " ("); });
  };
  while (std::getline(lines, line)) {
    const std::string name = line.substr(0, line.find(','));
    if (!left_out(name)) in_order.push_back(name);
  }
  EXPECT_EQ(run.degrees.size(), in_order.size()) << what;
  for (std::size_t i = 0; i < std::min(run.degrees.size(), in_order.size()); ++i) {
    EXPECT_EQ(bits_text(run.degrees[i]), bits_of_text(degrees.at(in_order[i])))
        << what << ": character " << in_order[i];
  }
  return run.degrees.size();
}

std::string species_name(SeededRandom& random, std::size_t j) {
  static constexpr const char* kGenera[] = {"Apis", "Bombus", "Melipona", "Trigona", "Euglossa"};
  return std::string(kGenera[random.below(5)]) + "_" + std::to_string(j);
}

// A measurement: a few decimals, at a scale; sometimes all alike within a
// species, sometimes large and tightly clustered.
std::string measurement(SeededRandom& random, double base, int decimals, char decimal_mark) {
  char text[64];
  const double value = base + static_cast<double>(random.below(2000)) / 1000.0;
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  if (decimal_mark == ',') std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

TEST(BothRoads, SpecimenTablesGiveTheSameBits) {
  SeededRandom random(41);
  std::size_t compared = 0;
  for (int table = 0; table < 60; ++table) {
    const char delimiter = ",;\t"[random.below(3)];
    const char mark = delimiter == ';' ? ',' : '.';
    const std::size_t species = 2 + random.below(14);
    const std::size_t specimens = 2 + random.below(9);
    const std::size_t columns = 1 + random.below(4);
    std::vector<double> bases(columns * species);
    std::vector<int> decimals(columns);
    for (std::size_t c = 0; c < columns; ++c) {
      const double scale = std::pow(10.0, static_cast<double>(random.below(5)));
      decimals[c] = static_cast<int>(random.below(4));
      for (std::size_t j = 0; j < species; ++j)
        bases[c * species + j] = scale + static_cast<double>(random.below(3));
    }
    std::string csv = "species";
    for (std::size_t c = 0; c < columns; ++c)
      csv += std::string(1, delimiter) + "length " + std::to_string(c);
    csv += "\n";
    std::vector<std::string> names;
    for (std::size_t j = 0; j < species; ++j) names.push_back(species_name(random, j));
    for (std::size_t j = 0; j < species; ++j) {
      for (std::size_t i = 0; i < specimens; ++i) {
        csv += names[j];
        for (std::size_t c = 0; c < columns; ++c) {
          csv += delimiter;
          csv += measurement(random, bases[c * species + j], decimals[c], mark);
        }
        csv += "\n";
      }
    }
    compared += compare_roads(csv, "table " + std::to_string(table));
  }
  RecordProperty("characters compared", static_cast<int>(compared));
  EXPECT_GT(compared, 60u);
}

TEST(BothRoads, SpeciesTablesAndNexusMatricesGiveTheSameBits) {
  SeededRandom random(42);
  std::size_t compared = 0;
  for (int study = 0; study < 60; ++study) {
    const std::size_t species = 3 + random.below(60);
    const std::size_t characters = 1 + random.below(6);
    std::vector<std::vector<std::uint32_t>> codes(characters, std::vector<std::uint32_t>(species));
    for (auto& column : codes) {
      const std::uint32_t states = 2 + random.below(6);
      for (std::size_t j = 0; j < species; ++j)
        column[j] = j < states ? static_cast<std::uint32_t>(j) : random.below(states);
    }
    std::string csv = "species";
    for (std::size_t c = 0; c < characters; ++c) csv += ",colour " + std::to_string(c);
    csv += "\n";
    std::string nexus =
        "#NEXUS\nBEGIN DATA;\n  DIMENSIONS NTAX=" + std::to_string(species) +
        " NCHAR=" + std::to_string(characters) +
        ";\n  FORMAT DATATYPE=STANDARD SYMBOLS=\"0 1 2 3 4 5 6\" MISSING=?;\n  MATRIX\n";
    for (std::size_t j = 0; j < species; ++j) {
      const std::string name = "taxon_" + std::to_string(j);
      csv += name;
      nexus += "    " + name + " ";
      for (std::size_t c = 0; c < characters; ++c) {
        csv += ",state " + std::to_string(codes[c][j]);
        nexus += std::to_string(codes[c][j]);
      }
      csv += "\n";
      nexus += "\n";
    }
    nexus += "  ;\nEND;\n";
    compared += compare_roads(csv, "species table " + std::to_string(study));
    compared += compare_roads(nexus, "matrix " + std::to_string(study));
  }
  RecordProperty("characters compared", static_cast<int>(compared));
  EXPECT_GT(compared, 100u);
}

}  // namespace
}  // namespace taxweight::datafile
