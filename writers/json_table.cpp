// The table of weights as a JSON array of records.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "writers/output_rows.h"
#include "writers/writers.h"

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
  // The text table's mark: the D of double precision where it differs.
  const bool decides = single_precision_decides(c);
  record["single_precision_decides"] = decides;
  record["D_in_double"] = number_or_null(decides, c.d_in_double);
  // The arithmetic of the D and the weights; null for a character not weighed.
  record["precision"] = !c.weighed                                   ? Json(nullptr)
                        : c.precision == Precision::double_precision ? Json("double")
                                                                     : Json("single");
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
}

// Names are bytes as the file holds them: invalid UTF-8 is replaced, not refused.
std::string dumped(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// The record's text, at the indent of an element of the table's array, to `out`.
void append_indented(std::string& out, const std::string& text) {
  out += "  ";
  for (const char c : text) {
    out += c;
    if (c == '\n') out += "  ";
  }
}

// The pairs that differ, written as the rest of the record is, but pair by
// pair, to the end of `record`: a list of millions of pairs is no document
// to build first, nor a text to copy. Each name is quoted once.
void append_differing(std::string& record, const std::vector<std::string>& names,
                      const Comparisons& compared) {
  record.erase(record.size() - 4);  // the record's closing "\n  }"
  record += ",\n    \"pairs_that_differ\": [";
  for (std::size_t p = 0; p < compared.differing.size(); ++p) {
    const auto [a, b] = compared.differing[p];
    record += p == 0 ? "\n      [\n        " : ",\n      [\n        ";
    record += names[a];
    record += ",\n        ";
    record += names[b];
    record += "\n      ]";
  }
  record += compared.differing.empty() ? "]\n  }" : "\n    ]\n  }";
}

// About the bytes of the lists of pairs: room made once rather than by
// doubling and copying hundreds of megabytes.
std::size_t differing_bytes(const WeighedStudy& study, const std::vector<std::string>& names) {
  if (names.empty()) return 0;
  std::size_t name_bytes = 0;
  for (const std::string& name : names) name_bytes += name.size();
  const std::size_t pair_bytes = 2 * name_bytes / names.size() + 32;
  std::size_t pairs = 0;
  for (const CharacterWeight& c : study.characters) {
    if (c.comparisons) pairs += c.comparisons->differing.size();
  }
  return pairs * pair_bytes;
}

}  // namespace

std::string json_table(const WeighedStudy& study, const WriteOptions& options) {
  if (study.characters.empty()) return "[]\n";
  std::vector<std::string> names;
  if (options.pairs) {
    for (const std::string& name : study.species) names.push_back(dumped(Json(name), -1));
  }
  std::string out = "[\n";
  out.reserve(differing_bytes(study, names));
  for (std::size_t i = 0; i < study.characters.size(); ++i) {
    const CharacterWeight& c = study.characters[i];
    const bool pairs = options.pairs && c.comparisons;
    Json record = weight_record(c);
    if (pairs) add_comparisons(record, study, c);
    append_indented(out, dumped(record, 2));
    if (pairs) append_differing(out, names, *c.comparisons);
    out += i + 1 < study.characters.size() ? ",\n" : "\n";
  }
  out += "]\n";
  return out;
}

}  // namespace taxweight::datafile
