// The table of weights as CSV, one record per character.
#include <string>
#include <vector>

#include "text/number_text.h"
#include "writers/output_rows.h"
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

// The fields of one character; numbers as the shortest text of the float.
std::vector<std::string> csv_record(const CharacterWeight& c) {
  const bool continuous = c.kind == CharacterKind::continuous;
  return {c.name,
          kind_name(c.kind),
          std::to_string(c.species),
          continuous ? "" : design_count(c),
          continuous ? design_count(c) : "",
          continuous && c.weighed ? text::shortest_text(c.q) : "",
          c.weighed ? text::shortest_text(c.d) : "",
          grade_text(c),
          c.weighed ? text::shortest_text(c.weights.wd) : "",
          c.weighed ? text::shortest_text(c.weights.wa) : "",
          joined_notes(c)};
}

// The fields that hold numbers with a decimal point: q, D, WD, WA.
constexpr std::size_t kDecimalFields[] = {5, 6, 8, 9};

}  // namespace

void csv_table(const WeighedStudy& study, const WriteOptions& options, OutputSink& sink) {
  // With decimal commas, ';' between fields, as the locales that write 2,5 read CSV.
  const char separator = options.decimal_comma ? ';' : ',';
  const std::vector<std::string> header = {
      "character", "kind", "species", "states", "specimens", "q", "D", "grade", "WD", "WA", "note"};
  SinkBuffer out(sink);
  const auto write = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += separator;
      out += csv_field(fields[i], separator);
    }
    out += '\n';
  };
  write(header);
  for (const CharacterWeight& c : study.characters) {
    std::vector<std::string> fields = csv_record(c);
    if (options.decimal_comma) {
      for (const std::size_t i : kDecimalFields) fields[i] = text::with_decimal_comma(fields[i]);
    }
    write(fields);
  }
  out.flush();
}

}  // namespace taxweight::datafile
