// The survey of a table's layout: what the cells of the columns the header
// proposes confirm.
// Tested in tests/readers/table_reader_test.cpp.
#include "readers/table/shape.h"

#include <algorithm>

#include "readers/table/header_words.h"
#include "readers/table/table_data.h"
#include "study/data_file_error.h"
#include "text/name_text.h"

namespace taxweight::datafile::table {

namespace {

// Gives the header cell in quotes, or for an empty one its place counted from 1, so that field 0
// without a header reads "column 1". `field` must be an index into `names`.
std::string named(const std::vector<std::string>& names, std::size_t field) {
  return names[field].empty() ? "column " + std::to_string(field + 1)
                              : text::quoted_text(names[field]);
}

// Searches by field number, not by position in data.columns. Null means that no column is kept for
// the field, so callers test it; otherwise the pointer goes into data.columns itself, and
// survey_shape relies on that to get back an index.
Column* column_of(TableData& data, std::uint32_t field) {
  for (Column& column : data.columns) {
    if (column.field == field) return &column;
  }
  return nullptr;
}

// No cell of the column holds anything but missing data.
bool empty_column(const Column& column) {
  switch (column.mode) {
    case Mode::measurements: return column.measured == 0;
    case Mode::texts: return column.texts.size() == 0;
    // False keeps the column: survey_shape stops at the first trailing column that is not found
    // empty.
    case Mode::second_reading: return false;
  }
  return false;
}

void warn(Study& study, std::int64_t line, std::string text) {
  study.warnings.push_back({line, std::move(text)});
}

}  // namespace

// A missing cell counts as a repeat here, as DistinctValues stops at either. plan_shape does not
// track a first column whose header names a genus, so a repeating genus raises no doubt. The
// result points into data.plan.tracked and lives no longer than it.
const TrackedColumn* doubtful_species(const TableData& data) {
  if (!data.plan.choice.species_from_header) return nullptr;
  for (const TrackedColumn& tracked : data.plan.tracked) {
    if (tracked.field == 0 && !tracked.values.distinct()) return &tracked;
  }
  return nullptr;
}

// `first` must have failed distinct() already: its repeated value and line are set only then.
std::string species_doubt(const std::vector<std::string>& names, std::size_t taxon,
                          const TrackedColumn& first, const std::string& input) {
  const std::string about = "the column " + named(names, taxon) +
                            " names a taxon, but the first column, " + named(names, 0) +
                            ", is no catalogue of specimens: it repeats " +
                            text::quoted_text(first.values.repeated()) + " on line " +
                            std::to_string(first.values.repeat_line());
  const std::string mend = "--species " + column_for_option(names, taxon);
  if (input.empty()) {
    return about + "; so the first column names the species, as usual (give " + mend +
           " if the column " + named(names, taxon) + " does)";
  }
  return about + ", and " + input + " cannot be read again to take the first column as the " +
         "species: give " + mend + ", or --species 1 for the first column";
}

// Identifier roles are settled first, because the warning on the species column reads the first
// column's role to say whether it is weighed.
void survey_shape(TableData& data, Study& study) {
  const std::vector<std::string>& names = data.names;
  const ColumnChoice& choice = data.plan.choice;
  const std::size_t species = choice.species;
  for (const TrackedColumn& tracked : data.plan.tracked) {
    Column* const column = column_of(data, tracked.field);
    if (!tracked.identifier || column == nullptr) continue;
    // Values A1, A2, A1 fail on the third row, where intern returns 0 instead of the fresh id 2. A
    // table of a single row passes if its cell is not missing.
    if (tracked.values.distinct()) {
      column->role = Role::identifier;
    } else if (names_identifier(names[tracked.field])) {
      warn(study, tracked.values.repeat_line(),
           "the column " + named(names, tracked.field) +
               " looks like an identifier of specimens but repeats " +
               text::quoted_text(tracked.values.repeated()) +
               ": it is weighed as a character (--skip " + column_for_option(names, tracked.field) +
               " leaves it out)");
    }
  }
  if (choice.species_from_header) {
    const Column* const first = column_of(data, 0);
    // The other branch states that the first column's values all differ without testing them
    // again, so doubtful_species must have returned null for this data beforehand.
    if (names_genus(names[0])) {
      // Once genera were joined, the warning further down names both columns, and this one would
      // say it twice.
      if (data.genus_joined == 0) {
        warn(study, data.header_line,
             "the column " + named(names, species) + " names the species, the first column, " +
                 named(names, 0) + ", their genus");
      }
    } else {
      warn(study, data.header_line,
           "the column " + named(names, species) + " names the species; the first column, " +
               named(names, 0) +
               ", holds a different value on every row: it identifies the specimens" +
               (first != nullptr && first->role == Role::identifier ? " and is not weighed" : "") +
               " (--species 1 would take it as the species)");
    }
  }
  if (!data.repeated && !choice.species_from_header && names_identifier(names[species])) {
    warn(study, data.header_line,
         "the species column, " + named(names, species) +
             ", holds a different value on every row, as an identifier of specimens does: each "
             "value is taken as a species of one row (--species COLUMN names the column of the "
             "species)");
  }
  if (choice.genus && data.genus_joined > 0) {
    const std::size_t genus = *choice.genus;
    if (Column* const column = column_of(data, static_cast<std::uint32_t>(genus))) {
      // choice.named runs parallel to the columns, so the pointer's distance from the first gives
      // the index. A genus column that the options name keeps its role.
      const auto c = static_cast<std::size_t>(column - data.columns.data());
      if (choice.named[c] == 0) column->role = Role::species_name;
    }
    warn(study, data.header_line,
         "the species are named by the columns " + named(names, genus) + " and " +
             named(names, species) + " together (" + text::quoted_text(data.first_joined) +
             "), as " + named(names, species) +
             " holds epithets, which two genera may share (--skip " +
             column_for_option(names, genus) + " names them by " + named(names, species) +
             " alone)");
  }
  std::size_t ignored = 0;
  // plan.trailing runs from the last field backwards. With three such columns and values only in
  // the middle one, the last is ignored and the first stays, though it is empty too.
  for (const std::size_t c : data.plan.trailing) {
    if (!empty_column(data.columns[c])) break;
    data.columns[c].role = Role::ignored;
    ++ignored;
  }
  if (ignored > 0) {
    if (ignored == data.columns.size()) {
      throw DataFileError(data.header_line,
                          "no character to weigh: the columns besides the species have no "
                          "header and no values");
    }
    warn(study, data.header_line,
         ignored == 1 ? "the last column has no header and no values: ignored"
                      : "the last " + std::to_string(ignored) +
                            " columns have no header and no values: ignored");
  }
}

void drop_ignored(TableData& data, Study& study) {
  // Characters and columns share their indices, and going backwards keeps those still to be
  // visited valid: erasing 4 leaves 3 in place. data.columns keeps its ignored entries, so this
  // must run only once per study.
  for (std::size_t c = data.columns.size(); c-- > 0;) {
    if (data.columns[c].role == Role::ignored) {
      study.characters.erase(study.characters.begin() + static_cast<std::ptrdiff_t>(c));
    }
  }
}

}  // namespace taxweight::datafile::table
