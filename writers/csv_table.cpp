// The table of weights as CSV, one record per character.
// Tested in tests/weigh/weigh_test.cpp, tests/weigh_cases/.
#include <string>
#include <utility>
#include <vector>

#include "text/number_text.h"
#include "writers/output_fields.h"
#include "writers/writers.h"

namespace taxweight::datafile {

namespace {

// A field quoted as RFC 4180 has it when it holds the separator, a quote or
// a line end; every byte kept.
std::string csv_field(const std::string& text, char separator) {
  const char special[] = {separator, '"', '\r', '\n', '\0'};
  if (text.find_first_of(special) == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// The fields of one character, in their CSV forms; with decimal commas
// in the fields that hold a decimal point.
std::vector<std::string> csv_record(const CharacterWeight& c, bool decimal_comma, bool resampled) {
  std::vector<std::string> fields;
  const auto add = [&](const OutputField& field) {
    if (field.json_only) return;
    std::string text = field_text(field.value(c), field.form);
    if (decimal_comma && field.decimal_mark) text = text::with_decimal_comma(std::move(text));
    fields.push_back(std::move(text));
  };
  for (const OutputField& field : output_fields()) add(field);
  if (resampled) {
    for (const OutputField& field : resampled_fields()) add(field);
  }
  return fields;
}

}  // namespace

void csv_table(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink) {
  // With decimal commas, ';' between fields, as the locales that write 2,5 read CSV.
  const char separator = options.decimal_comma ? ';' : ',';
  std::vector<std::string> header;
  for (const OutputField& field : output_fields()) {
    if (!field.json_only) header.emplace_back(field.name);
  }
  const bool resampled = study.bootstrap > 0;
  if (resampled) {
    for (const OutputField& field : resampled_fields()) header.emplace_back(field.name);
  }
  SinkBuffer out(sink);
  const auto write = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += separator;
      out += csv_field(fields[i], separator);
    }
    out += '\n';
  };
  write(header);
  for (const CharacterWeight& c : study.characters)
    write(csv_record(c, options.decimal_comma, resampled));
  out.flush();
}

}  // namespace taxweight::datafile
