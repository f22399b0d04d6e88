// The table of weights as a JSON array of records.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "datafile/table_rows.h"
#include "datafile/writers.h"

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

// The least significant difference, or the smallest and largest when each
// pair has its own (the Tukey-Kramer form, unequal counts).
void add_lsd(Json& record, const CharacterWeight& c) {
  const bool unequal = c.specimens < 0;
  record["lsd"] = number_or_null(!unequal, c.lsd);
  if (unequal) {
    record["lsd_smallest"] = number_or_null(true, c.lsd_smallest);
    record["lsd_largest"] = number_or_null(true, c.lsd_largest);
  }
}

// Each species by mean, highest first, as the letters run: its mean, its
// letters, and with unequal counts its specimens.
Json means_of(const WeighedStudy& study, const CharacterWeight& c) {
  const Comparisons& compared = *c.comparisons;
  Json means = Json::array();
  for (const std::size_t j : species_by_mean(study, compared)) {
    Json species = Json::object();
    species["species"] = study.species[j];
    if (c.specimens < 0) species["specimens"] = j < c.counts.size() ? Json(c.counts[j]) : Json();
    species["mean"] = number_or_null(j < c.means.size(), j < c.means.size() ? c.means[j] : 0.0f);
    species["letters"] = compared.letters.empty() ? Json(nullptr) : Json(compared.letters[j]);
    means.push_back(std::move(species));
  }
  return means;
}

// The LSD, each species' mean and letters, and the pairs that differ.
void add_comparisons(Json& record, const WeighedStudy& study, const CharacterWeight& c) {
  const Comparisons& compared = *c.comparisons;
  add_lsd(record, c);
  record["means"] = means_of(study, c);
  record["letters_note"] = compared.letters.empty() ? Json(compared.letters_note) : Json(nullptr);
  Json differ = Json::array();
  for (const auto& [a, b] : compared.differing) {
    differ.push_back(Json::array({study.species[a], study.species[b]}));
  }
  record["pairs_that_differ"] = std::move(differ);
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
