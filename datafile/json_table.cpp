// The table of weights as a JSON array of records.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "datafile/table_rows.h"
#include "datafile/writers.h"
#include "methods/letter_groups.h"

namespace taxweight::datafile {

namespace {

// Keys in the order given, floats kept as floats so that a number is written
// as the shortest text of the float itself.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                  std::int64_t, std::uint64_t, float>;

Json number_or_null(bool present, float value) {
  return present && !std::isnan(value) ? Json(value) : Json(nullptr);
}

Json weight_record(const CharacterWeight& c) {
  const bool continuous = c.kind == CharacterKind::continuous;
  Json record = Json::object();
  record["character"] = c.name;
  record["kind"] = kind_name(c.kind);
  record["species"] = c.species;
  record["states"] = continuous ? Json(nullptr) : Json(c.states);
  record["specimens"] = continuous && c.specimens >= 0 ? Json(c.specimens) : Json(nullptr);
  record["q"] = number_or_null(continuous && c.weighed, c.q);
  record["D"] = number_or_null(c.weighed, c.d);
  const std::string grade = grade_text(c);
  record["grade"] = grade.empty() ? Json(nullptr) : Json(grade);
  record["WD"] = number_or_null(c.weighed, c.weights.wd);
  record["WA"] = number_or_null(c.weighed, c.weights.wa);
  record["note"] = joined_notes(c);
  return record;
}

// The LSD, each species' mean and letters, and the pairs that differ.
void add_comparisons(Json& record, const WeighedStudy& study, const CharacterWeight& c) {
  const Comparisons& compared = *c.comparisons;
  record["LSD"] = number_or_null(true, c.lsd);
  Json means = Json::array();
  for (std::size_t j = 0; j < study.species.size(); ++j) {
    Json species = Json::object();
    species["species"] = study.species[j];
    species["mean"] = number_or_null(true, c.means[j]);
    species["letters"] =
        compared.letters.empty() ? Json(nullptr) : Json(methods::letters_text(compared.letters[j]));
    means.push_back(std::move(species));
  }
  record["means"] = std::move(means);
  Json differ = Json::array();
  for (const auto& [a, b] : compared.differing) {
    differ.push_back(Json::array({study.species[a], study.species[b]}));
  }
  record["pairs that differ"] = std::move(differ);
}

}  // namespace

std::string json_table(const WeighedStudy& study, const WriteOptions& options) {
  Json records = Json::array();
  for (const CharacterWeight& c : study.characters) {
    Json record = weight_record(c);
    if (options.pairs && c.comparisons) add_comparisons(record, study, c);
    records.push_back(std::move(record));
  }
  // Names are bytes as the file holds them: invalid UTF-8 is replaced, not refused.
  return records.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace taxweight::datafile
