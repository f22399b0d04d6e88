// The table of weights as CSV, one record per character.
// Tested in tests/weigh/weigh_test.cpp, tests/weigh_cases/.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "methods/letter_groups.h"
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

// A number of the statistics, with a decimal comma when asked; empty for
// none (NaN).
std::string number_field(double value, bool decimal_comma) {
  if (std::isnan(value)) return {};
  std::string text = double_text(value);
  return decimal_comma ? text::with_decimal_comma(std::move(text)) : text;
}

// The rows of a CSV table, as they are made.
class CsvRows {
 public:
  CsvRows(OutputSink& sink, bool decimal_comma)
      : out_(sink), separator_(decimal_comma ? ';' : ',') {}
  void write(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out_ += separator_;
      out_ += csv_field(fields[i], separator_);
    }
    out_ += '\n';
  }
  void flush() { out_.flush(); }

 private:
  SinkBuffer out_;
  char separator_;
};

}  // namespace

void pairs_csv(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink) {
  const bool comma = options.decimal_comma;
  CsvRows rows(sink, comma);
  rows.write({"character", "species_1", "species_2", "difference", "lwr", "upr", "p_adj", "lsd",
              "differ"});
  std::vector<std::string> fields;
  for (const CharacterWeight& c : study.characters) {
    for_each_species_pair(c, [&](const SpeciesPair& pair) {
      const statistics::TukeyPair& t = pair.tukey;
      fields = {c.name,
                study.species[pair.first],
                study.species[pair.second],
                number_field(t.difference, comma),
                number_field(t.lwr, comma),
                number_field(t.upr, comma),
                number_field(t.p_adjusted, comma),
                number_field(t.lsd, comma),
                pair.differ ? "TRUE" : "FALSE"};
      rows.write(fields);
    });
  }
  rows.flush();
}

void species_csv(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink) {
  const bool comma = options.decimal_comma;
  CsvRows rows(sink, comma);
  rows.write({"character", "species", "n", "mean", "sd", "se", "min", "max", "letters"});
  for (const CharacterWeight& c : study.characters) {
    if (!c.analysis) continue;
    const SpeciesLetters* letters =
        c.comparisons && !c.comparisons->letters.empty() ? &c.comparisons->letters : nullptr;
    for (std::size_t j = 0; j < study.species.size() && j < c.analysis->species.size(); ++j) {
      const statistics::SpeciesSummary& s = c.analysis->species[j];
      const bool measured = s.n > 0;
      const auto value = [&](double v) { return measured ? number_field(v, comma) : ""; };
      rows.write({c.name, study.species[j], std::to_string(s.n), value(s.mean), value(s.sd),
                  value(s.se), value(s.min), value(s.max),
                  letters != nullptr ? methods::letters_text((*letters)[j]) : ""});
    }
  }
  rows.flush();
}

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
