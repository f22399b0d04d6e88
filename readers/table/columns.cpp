// Choices of columns by header name or by number, the name first: a header
// cell "3" is the column of that name, and "3" means the third column only
// when no header cell is "3".
// Tested in tests/readers/table_reader_test.cpp, tests/readers/table_options_test.cpp.
#include "readers/table/columns.h"

#include <algorithm>
#include <charconv>

#include "readers/table/cells.h"
#include "readers/table/header_words.h"
#include "study/data_file_error.h"
#include "text/name_text.h"
#include "text/nearest.h"

namespace taxweight::datafile::table {

namespace {

// The header's columns as a message lists them: the first ten, quoted.
std::string listed_columns(const std::vector<std::string>& names) {
  constexpr std::size_t kListed = 10;
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kListed; ++i) {
    list += (i == 0 ? "" : ", ") + text::quoted_text(names[i]);
  }
  // With 12 names, ten are quoted and " and 2 more" follows; with exactly ten, nothing is added.
  if (names.size() > kListed) list += " and " + std::to_string(names.size() - kListed) + " more";
  return list;
}

// A column named that the header does not have: the nearest name, and the
// names there are.
std::string no_such_column(const std::vector<std::string>& names, std::string_view wanted) {
  const std::string message = "no column " + text::quoted_text(wanted) + " in the header: ";
  if (const auto meant = text::nearest(wanted, names)) {
    return message + "did you mean " + text::quoted_text(*meant) + "? The header has " +
           listed_columns(names);
  }
  return message + "the header has " + listed_columns(names);
}

}  // namespace

// The name is tried over the whole header before the choice is read as a number. Only the choice
// is trimmed here, so the names must come in already trimmed to match. Of two columns with the
// same name the first is found, and the second can still be reached by its number.
std::size_t find_column(const std::vector<std::string>& names, const std::string& choice,
                        std::int64_t line) {
  const std::string_view wanted = trim_blanks(choice);
  const auto named = std::find(names.begin(), names.end(), wanted);
  if (named != names.end()) return static_cast<std::size_t>(named - names.begin());
  std::size_t number = 0;
  const char* const end = wanted.data() + wanted.size();
  // The number has to take up the whole choice: "3rd" stops from_chars before the end and is
  // reported as an unknown name. A run of digits too long for size_t still ends at `end` but
  // leaves `number` at 0, which the range check below turns away.
  const bool whole = !wanted.empty() && wanted.front() >= '0' && wanted.front() <= '9' &&
                     std::from_chars(wanted.data(), end, number).ptr == end;
  if (!whole) throw DataFileError(line, no_such_column(names, wanted));
  if (number < 1 || number > names.size()) {
    throw DataFileError(line, "no column " + std::string(wanted) + " in the header: it has " +
                                  std::to_string(names.size()) + " columns");
  }
  // Numbers count from 1 and indexes from 0: "3" gives index 2.
  return number - 1;
}

namespace {

// The species column with no --species: the first, or a column whose header
// names a taxon when the first column's does not.
void species_from_names(const std::vector<std::string>& names, ColumnChoice& choice) {
  // Reads the first cell unasked, so the header must hold at least one. A first column that names
  // a taxon keeps its place even when a later one does too.
  if (names_taxon(names[0])) return;
  const auto taxon = std::find_if(names.begin() + 1, names.end(),
                                  [](const std::string& name) { return names_taxon(name); });
  if (taxon == names.end()) return;
  choice.species = static_cast<std::size_t>(taxon - names.begin());
  choice.species_from_header = true;
}

// The kind each character named by `chosen` is given, by an option of
// `option`'s name.
void give_kind(const std::vector<std::string>& names, const std::vector<std::string>& chosen,
               CharacterKind kind, const char* option, std::int64_t line,
               const std::vector<char>& weighed, std::size_t species,
               std::vector<std::optional<CharacterKind>>& kinds) {
  for (const std::string& name : chosen) {
    const std::size_t column = find_column(names, name, line);
    const std::string quoted = text::quoted_text(names[column]);
    // Tested before `weighed`, where the species column is 0 as well: the other order would report
    // it as left out by the columns chosen.
    if (column == species) {
      throw DataFileError(line, "the column " + quoted + " names the species: " + option +
                                    " cannot weigh it as well");
    }
    if (weighed[column] == 0) {
      throw DataFileError(line, std::string(option) + " names the column " + quoted +
                                    ", which the columns chosen leave out");
    }
    // The same kind given twice, say once by name and once by number, is accepted; only a
    // differing kind is a conflict.
    if (kinds[column] && *kinds[column] != kind) {
      throw DataFileError(line,
                          "the column " + quoted + " is named by both --discrete and --continuous");
    }
    kinds[column] = kind;
  }
}

}  // namespace

// The steps depend on their order: the species column is settled first, then `only` sets
// `weighed`, `skip` clears it, and the kinds are checked against the result. The vectors built on
// the way have one entry per header column, and the final loop packs them into one entry per
// character.
ColumnChoice choose_columns(const std::vector<std::string>& names, const TableOptions& options,
                            std::int64_t line, bool header_may_name_species) {
  ColumnChoice choice;
  if (!options.species_column.empty()) {
    choice.species = find_column(names, options.species_column, line);
  } else if (header_may_name_species) {
    species_from_names(names, choice);
  }
  const std::size_t species = choice.species;
  // Without `only`, each column starts out weighed; with it, none does until it is named.
  std::vector<char> weighed(names.size(), options.only.empty() ? 1 : 0);
  std::vector<char> named(names.size(), 0);
  for (const std::string& only : options.only) {
    const std::size_t column = find_column(names, only, line);
    if (column == species) {
      throw DataFileError(line, "the column " + text::quoted_text(names[column]) +
                                    " names the species: it cannot be weighed as well");
    }
    weighed[column] = 1;
    named[column] = 1;
  }
  // Kept apart from `weighed`, where a 0 can also mean that `only` did not name the column. Coming
  // after `only`, a skip wins over it.
  std::vector<char> skipped(names.size(), 0);
  for (const std::string& skip : options.skip) {
    const std::size_t column = find_column(names, skip, line);
    weighed[column] = 0;
    skipped[column] = 1;
  }
  // Skipping the species column is therefore harmless, while naming it in `only` has thrown above.
  weighed[species] = 0;
  std::vector<std::optional<CharacterKind>> kinds(names.size());
  give_kind(names, options.discrete_columns, CharacterKind::discrete, "--discrete", line, weighed,
            species, kinds);
  give_kind(names, options.continuous_columns, CharacterKind::continuous, "--continuous", line,
            weighed, species, kinds);
  if (names_taxon(names[species])) {
    for (std::size_t c = 0; c < names.size(); ++c) {
      // A genus column that `only` leaves out is still found, as just `skipped` is asked. Finding
      // it does not change `weighed`.
      if (c != species && skipped[c] == 0 && names_genus(names[c])) {
        choice.genus = c;
        break;
      }
    }
  }
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (weighed[c] == 0) continue;
    // The three vectors grow together, so that entry i of each is about the same character.
    choice.characters.push_back(static_cast<std::uint32_t>(c));
    // A kind given to the column itself goes before the one forced on the whole table.
    choice.kinds.push_back(kinds[c] ? kinds[c] : options.forced_kind);
    choice.named.push_back(named[c] != 0 || kinds[c] ? 1 : 0);
  }
  // Reached, for example, when the species column is the table's only one.
  if (choice.characters.empty()) {
    throw DataFileError(line, "no character to weigh: the columns chosen leave none");
  }
  return choice;
}

}  // namespace taxweight::datafile::table
