// The table of weights as a JSON array of records.
// Tested in tests/weigh/weigh_test.cpp, tests/weigh_cases/.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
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

// The statistics in double precision, written by a JSON of doubles: the
// table's own keeps floats, whose shortest text is the float's.
using JsonDouble = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                        std::int64_t, std::uint64_t, double>;

std::string double_json(double value) {
  return std::isfinite(value) ? JsonDouble(value).dump() : std::string("null");
}

// Keys written after the others of an object, each with its value as JSON text.
using Tail = std::vector<std::pair<std::string, std::string>>;

void add_tail(std::string& object, const Tail& tail) {
  for (const auto& [key, value] : tail) {
    object += ",\n  \"" + key + "\": " + value;
  }
}

// A field of the tail: the fields of the statistics, which the aligned
// table leaves out, and those of the resamples.
std::string tail_json(const FieldValue& value) {
  if (const auto* number = std::get_if<double>(&value)) return double_json(*number);
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return std::to_string(*integer);
  if (const auto* text = std::get_if<std::string>(&value)) return Json(*text).dump();
  return "null";
}

// The record's fields: those of the table as JSON, then those of the
// statistics, and with `resampled` those of the resamples, in every record.
Json weight_record(const CharacterWeight& c, Tail& tail, bool resampled) {
  Json record = Json::object();
  for (const OutputField& field : output_fields()) {
    if (!field.aligned) {
      tail.emplace_back(field.name, tail_json(field.value(c)));
      continue;
    }
    record[std::string(field.name)] = field_json(field.value(c));
  }
  if (resampled) {
    for (const OutputField& field : resampled_fields()) {
      tail.emplace_back(field.name, tail_json(field.value(c)));
    }
  }
  return record;
}

// The least significant difference, and the smallest and largest of them
// (the one lsd of every pair with equal counts; each pair has its own with
// unequal counts, the Tukey-Kramer form, and "lsd" is then null).
void add_lsd(Json& record, const CharacterWeight& c) {
  const bool unequal = c.unequal_counts();
  record["lsd"] = number_or_null(!unequal, c.lsd);
  record["lsd_smallest"] = number_or_null(true, unequal ? c.lsd_smallest : c.lsd);
  record["lsd_largest"] = number_or_null(true, unequal ? c.lsd_largest : c.lsd);
}

// `text` with `spaces` more blanks after each line end.
std::string indented(const std::string& text, std::size_t spaces) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '\n') out.append(spaces, ' ');
  }
  return out;
}

// Names are bytes as the file holds them: invalid UTF-8 is replaced, not refused.
std::string dumped(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// An object's text with the keys of `tail` after its own.
std::string with_tail(const Json& object, const Tail& tail) {
  std::string text = dumped(object, 2);
  text.erase(text.size() - 2);  // "\n}"
  add_tail(text, tail);
  return text + "\n}";
}

// Each species by mean, highest first, as the letters run: its mean, its
// letters, with unequal counts its specimens, and its summary (n, sd, se,
// min, max; null but n for a species without measurements).
std::string means_of(const WeighedStudy& study, const CharacterWeight& c) {
  const Comparisons& compared = *c.comparisons;
  std::string means;
  for (const std::size_t j : species_by_mean(study, compared)) {
    Json species = Json::object();
    species["species"] = study.species[j];
    if (c.unequal_counts()) species["specimens"] = j < c.counts.size() ? Json(c.counts[j]) : Json();
    species["mean"] = number_or_null(j < c.means.size(), j < c.means.size() ? c.means[j] : 0.0f);
    species["letters"] = compared.letters.empty() ? Json(nullptr) : Json(compared.letters[j]);
    Tail tail;
    if (c.analysis && j < c.analysis->species.size()) {
      const statistics::SpeciesSummary& s = c.analysis->species[j];
      const bool measured = s.n > 0;
      tail = {{"n", std::to_string(s.n)},
              {"sd", measured ? double_json(s.sd) : "null"},
              {"se", measured ? double_json(s.se) : "null"},
              {"min", measured ? double_json(s.min) : "null"},
              {"max", measured ? double_json(s.max) : "null"}};
    } else {
      tail = {{"n", "null"}, {"sd", "null"}, {"se", "null"}, {"min", "null"}, {"max", "null"}};
    }
    means += means.empty() ? "[\n    " : ",\n    ";
    means += indented(with_tail(species, tail), 4);
  }
  return means.empty() ? "[]" : means + "\n  ]";
}

// The LSD, each species' mean and letters, and the pairs that differ; all
// null for a record without them (a discrete character, or one not
// weighed), so that every record has the same keys.
void add_comparisons(std::string& record, const WeighedStudy& study, const CharacterWeight& c) {
  Json lsd = Json::object();
  if (c.comparisons) {
    add_lsd(lsd, c);
  } else {
    for (const char* key : {"lsd", "lsd_smallest", "lsd_largest"}) lsd[key] = nullptr;
  }
  std::string lsd_text = dumped(lsd, 2);
  record += ",\n" + lsd_text.substr(2, lsd_text.size() - 4);  // without "{\n" and "\n}"
  record += ",\n  \"means\": ";
  record += c.comparisons ? means_of(study, c) : std::string("null");
  const Comparisons* compared = c.comparisons ? &*c.comparisons : nullptr;
  record += ",\n  \"letters_note\": ";
  record += compared && compared->letters.empty() ? dumped(Json(compared->letters_note), -1)
                                                  : std::string("null");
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
// quoted once. Then every pair with its interval, adjusted p-value and the
// method's decision, as they are made.
void append_differing(SinkBuffer& record, const std::vector<std::string>& names,
                      const CharacterWeight& c) {
  if (!c.comparisons) {
    record += ",\n    \"pairs_that_differ\": null,\n    \"pairs\": null\n  }";
    return;
  }
  record += ",\n    \"pairs_that_differ\": [";
  bool first = true;
  c.comparisons->differing.for_each_row([&](std::size_t a, std::span<const std::size_t> partners) {
    for (const std::size_t b : partners) {
      record += first ? "\n      [\n        " : ",\n      [\n        ";
      first = false;
      record += names[a];
      record += ",\n        ";
      record += names[b];
      record += "\n      ]";
    }
  });
  record += first ? "]" : "\n    ]";
  record += ",\n    \"pairs\": [";
  first = true;
  for_each_species_pair(c, [&](const SpeciesPair& pair) {
    record += first ? "\n      {" : ",\n      {";
    first = false;
    record += "\n        \"species_1\": ";
    record += names[pair.first];
    record += ",\n        \"species_2\": ";
    record += names[pair.second];
    record += ",\n        \"difference\": " + double_json(pair.tukey.difference);
    record += ",\n        \"lwr\": " + double_json(pair.tukey.lwr);
    record += ",\n        \"upr\": " + double_json(pair.tukey.upr);
    record += ",\n        \"p_adj\": " + double_json(pair.tukey.p_adjusted);
    record += ",\n        \"lsd\": " + double_json(pair.tukey.lsd);
    record += pair.differ ? ",\n        \"differ\": true\n      }"
                          : ",\n        \"differ\": false\n      }";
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
    Tail tail;
    const Json record = weight_record(c, tail, study.bootstrap > 0);
    std::string text = dumped(record, 2);
    text.erase(text.size() - 2);  // the closing "\n}": the statistics and the pairs come first
    add_tail(text, tail);
    if (options.pairs) add_comparisons(text, study, c);
    if (!options.pairs) text += "\n}";
    append_indented(out, text);
    if (options.pairs) append_differing(out, names, c);
    out += i + 1 < study.characters.size() ? ",\n" : "\n";
  }
  out += "]\n";
  out.flush();
}

}  // namespace taxweight::datafile
