// The PHYLIP matrix of the discrete characters, and the key of its names.
// Tested in tests/writers/exports_test.cpp, tests/export_programs.sh.
#include <set>
#include <string>
#include <vector>

#include "study/data_file_error.h"
#include "text/name_text.h"
#include "writers/exports.h"

namespace taxweight::datafile {

namespace {

bool safe_in_a_name(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// `name` with '_' for each character that is not safe in a name (a
// character of UTF-8 is one, however many bytes it takes).
std::string safe_name(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xC0) continue;  // the rest of a character of UTF-8
    safe += safe_in_a_name(c) ? c : '_';
  }
  return safe.empty() ? "_" : safe;
}

// The symbol of state `index` (0, 1, ..., 9, A, B, ...), as both programs
// read the states of a character.
char state_symbol(std::size_t index) { return "0123456789ABCDEFGHIJKLMNOPQRSTUV"[index]; }

}  // namespace

std::vector<std::string> phylip_taxon_names(const std::vector<std::string>& species) {
  std::vector<std::string> names(species.size());
  std::set<std::string> taken;
  std::vector<std::size_t> to_change;
  for (std::size_t j = 0; j < species.size(); ++j) {
    if (species[j].size() <= kPhylipNameWidth && safe_name(species[j]) == species[j]) {
      names[j] = species[j];
      taken.insert(species[j]);
    } else {
      to_change.push_back(j);
    }
  }
  for (const std::size_t j : to_change) {
    const std::string safe = safe_name(species[j]);
    std::string name = safe.substr(0, kPhylipNameWidth);
    for (std::size_t number = j + 1; taken.count(name) > 0; number += species.size()) {
      const std::string digits = std::to_string(number);
      name = safe.substr(0, kPhylipNameWidth - std::min(digits.size(), kPhylipNameWidth)) + digits;
    }
    taken.insert(name);
    names[j] = std::move(name);
  }
  return names;
}

std::string phylip_matrix(const WeighedStudy& study, const WriteOptions&) {
  const MatrixColumns columns = matrix_columns(study);
  if (columns.characters.empty()) {
    throw DataFileError(0,
                        "no character for a PHYLIP matrix: it holds the discrete characters of "
                        "at most 8 states that the file does not eliminate");
  }
  const std::vector<std::string> names = phylip_taxon_names(study.species);
  std::string out =
      std::to_string(study.species.size()) + " " + std::to_string(columns.characters.size()) + "\n";
  for (std::size_t j = 0; j < study.species.size(); ++j) {
    out += names[j];
    out.append(kPhylipNameWidth - names[j].size() + 1, ' ');
    for (const std::size_t i : columns.characters) {
      const std::int8_t cell = study.characters[i].column.cells[j];
      out += cell >= 0 ? state_symbol(static_cast<std::size_t>(cell)) : '?';
    }
    out += '\n';
  }
  return out;
}

std::string phylip_name_key(const WeighedStudy& study, const WriteOptions& options) {
  const std::vector<std::string> names = phylip_taxon_names(study.species);
  std::string out = "phylip\tspecies\n";
  for (std::size_t j = 0; j < names.size(); ++j) {
    out += names[j] + "\t" + text::shown_name(study.species[j], options.terminal) + "\n";
  }
  return out;
}

}  // namespace taxweight::datafile
