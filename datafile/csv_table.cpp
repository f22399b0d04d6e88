// The table of weights as CSV, one record per character.
#include <string>
#include <vector>

#include "datafile/number_text.h"
#include "datafile/table_rows.h"
#include "datafile/writers.h"

namespace taxweight::datafile {

namespace {

// A field quoted as RFC 4180 has it when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& text) {
  // A field without any of these four characters goes out bare. Otherwise it is wrapped in quotes
  // and each inner quote is doubled, so a,"b" becomes "a,""b""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

// Records keep the order of the study's characters. The options parameter is unnamed because
// nothing in it changes this format.
std::string csv_table(const WeighedStudy& study, const WriteOptions&) {
  std::string out = "character,kind,species,states,specimens,q,D,grade,WD,WA,note\n";
  for (const CharacterWeight& c : study.characters) {
    const bool continuous = c.kind == CharacterKind::continuous;
    // These entries must stay in the order of the header's columns, since nothing else ties a
    // value to its name. design_count fills either the states or the specimens column by kind and
    // leaves the other empty, so each record has all eleven fields.
    const std::vector<std::string> fields = {c.name,
                                             kind_name(c.kind),
                                             std::to_string(c.species),
                                             continuous ? "" : design_count(c),
                                             continuous ? design_count(c) : "",
                                             continuous && c.weighed ? shortest_text(c.q) : "",
                                             c.weighed ? shortest_text(c.d) : "",
                                             grade_text(c),
                                             c.weighed ? shortest_text(c.weights.wd) : "",
                                             c.weighed ? shortest_text(c.weights.wa) : "",
                                             joined_notes(c)};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += ',';
      out += csv_field(fields[i]);
    }
    out += '\n';
  }
  return out;
}

}  // namespace taxweight::datafile
