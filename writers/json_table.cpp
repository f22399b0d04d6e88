// The table of weights as a JSON array of records.
// Tested in tests/weigh/weigh_test.cpp, tests/weigh_cases/.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "writers/output_fields.h"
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

// A field's value: null for none, and for a NaN, which JSON has no number for.
Json field_json(const FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return Json(*text);
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return Json(*integer);
  if (const auto* number = std::get_if<float>(&value)) return number_or_null(true, *number);
  if (const auto* truth = std::get_if<bool>(&value)) return Json(*truth);
  return Json(nullptr);
}

// JSON's numbers here are floats: a double is held as this text, and
// written in its place once the record is text (with_doubles).
constexpr const char* kDoubleHeld = "double";

// With `resampled`, the fields of the resamples after the others, in every
// record.
Json weight_record(const CharacterWeight& c, bool resampled) {
  Json record = Json::object();
  for (const OutputField& field : output_fields()) {
    record[std::string(field.name)] = field_json(field.value(c));
  }
  if (resampled) {
    for (const OutputField& field : resampled_fields()) {
      const FieldValue value = field.value(c);
      record[std::string(field.name)] =
          std::holds_alternative<double>(value) ? Json(kDoubleHeld) : field_json(value);
    }
  }
  return record;
}

// The record's text with each double held written as the shortest text that
// reads back to it. A key of the record starts a line after two blanks; a
// text has no line end of its own, so no name can look like one.
std::string with_doubles(std::string text, const CharacterWeight& c) {
  for (const OutputField& field : resampled_fields()) {
    const FieldValue value = field.value(c);
    if (!std::holds_alternative<double>(value)) continue;
    std::string key = "\n  \"";
    key += field.name;
    key += "\": ";
    const std::size_t value_at = key.size();
    key += '"';
    key += kDoubleHeld;
    key += '"';
    const std::size_t at = text.find(key);
    if (at == std::string::npos) continue;
    // A whole number with ".0", as the floats of the record are written.
    std::string number = field_text(value, {NumberForm::shortest});
    if (number.find_first_of(".e") == std::string::npos) number += ".0";
    text.replace(at + value_at, key.size() - value_at, number);
  }
  return text;
}

// The least significant difference, or the smallest and largest when each
// pair has its own (the Tukey-Kramer form, unequal counts).
void add_lsd(Json& record, const CharacterWeight& c) {
  const bool unequal = c.unequal_counts();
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
    if (c.unequal_counts()) species["specimens"] = j < c.counts.size() ? Json(c.counts[j]) : Json();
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

// The record's text, at the indent of an element of the table's array.
void append_indented(SinkBuffer& out, const std::string& text) {
  out += "  ";
  for (const char c : text) {
    out += c;
    if (c == '\n') out += "  ";
  }
}

// The pairs that differ, written as the rest of the record is, but pair by
// pair, after a record whose closing "\n}" was left off: a list of millions
// of pairs is no document to build first, nor a text to hold. Each name is
// quoted once.
void append_differing(SinkBuffer& record, const std::vector<std::string>& names,
                      const Comparisons& compared) {
  record += ",\n    \"pairs_that_differ\": [";
  bool first = true;
  compared.differing.for_each_row([&](std::size_t a, std::span<const std::size_t> partners) {
    for (const std::size_t b : partners) {
      record += first ? "\n      [\n        " : ",\n      [\n        ";
      first = false;
      record += names[a];
      record += ",\n        ";
      record += names[b];
      record += "\n      ]";
    }
  });
  record += first ? "]\n  }" : "\n    ]\n  }";
}

}  // namespace

void json_table(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink) {
  SinkBuffer out(sink);
  if (study.characters.empty()) {
    out += "[]\n";
    out.flush();
    return;
  }
  std::vector<std::string> names;
  if (options.pairs) {
    for (const std::string& name : study.species) names.push_back(dumped(Json(name), -1));
  }
  out += "[\n";
  for (std::size_t i = 0; i < study.characters.size(); ++i) {
    const CharacterWeight& c = study.characters[i];
    const bool pairs = options.pairs && c.comparisons;
    Json record = weight_record(c, study.bootstrap > 0);
    if (pairs) add_comparisons(record, study, c);
    std::string text = dumped(record, 2);
    if (study.bootstrap > 0) text = with_doubles(std::move(text), c);
    if (pairs) text.erase(text.size() - 2);  // the closing "\n}": the pairs come first
    append_indented(out, text);
    if (pairs) append_differing(out, names, *c.comparisons);
    out += i + 1 < study.characters.size() ? ",\n" : "\n";
  }
  out += "]\n";
  out.flush();
}

}  // namespace taxweight::datafile
