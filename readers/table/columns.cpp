// Choices of columns by header name or by number, the name first: a header
// cell "3" is the column of that name, and "3" means the third column only
// when no header cell is "3".
#include "readers/table/columns.h"

#include <algorithm>
#include <charconv>

#include "readers/table/cells.h"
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

std::size_t find_column(const std::vector<std::string>& names, const std::string& choice,
                        std::int64_t line) {
  const std::string_view wanted = trim_blanks(choice);
  const auto named = std::find(names.begin(), names.end(), wanted);
  if (named != names.end()) return static_cast<std::size_t>(named - names.begin());
  std::size_t number = 0;
  const char* const end = wanted.data() + wanted.size();
  const bool whole = !wanted.empty() && wanted.front() >= '0' && wanted.front() <= '9' &&
                     std::from_chars(wanted.data(), end, number).ptr == end;
  if (!whole) throw DataFileError(line, no_such_column(names, wanted));
  if (number < 1 || number > names.size()) {
    throw DataFileError(line, "no column " + std::string(wanted) + " in the header: it has " +
                                  std::to_string(names.size()) + " columns");
  }
  return number - 1;
}

void choose_columns(const std::vector<std::string>& names, const TableOptions& options,
                    std::int64_t line, RowLayout& layout) {
  layout.species =
      options.species_column.empty() ? 0 : find_column(names, options.species_column, line);
  layout.species_name = names[layout.species];
  std::vector<char> weighed(names.size(), options.only.empty() ? 1 : 0);
  for (const std::string& choice : options.only) {
    const std::size_t column = find_column(names, choice, line);
    if (column == layout.species) {
      throw DataFileError(line, "the column " + text::quoted_text(names[column]) +
                                    " names the species: it cannot be weighed as well");
    }
    weighed[column] = 1;
  }
  for (const std::string& choice : options.skip) weighed[find_column(names, choice, line)] = 0;
  weighed[layout.species] = 0;
  layout.characters.clear();
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (weighed[c] != 0) layout.characters.push_back(static_cast<std::uint32_t>(c));
  }
  if (layout.characters.empty()) {
    throw DataFileError(line, "no character to weigh: the columns chosen leave none");
  }
}

}  // namespace taxweight::datafile::table
