// The survey of a table's layout: the header's words for taxa, genera and
// identifiers, and what the cells of the columns they propose confirm.
#include "readers/table/shape.h"

#include <algorithm>

#include "readers/table/cells.h"
#include "readers/table/table_data.h"
#include "study/data_file_error.h"
#include "text/name_text.h"

namespace taxweight::datafile::table {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The header in lower case without blanks, '_', '-' and '.'.
std::string squeezed(std::string_view header) {
  std::string out;
  for (const char c : header) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.') continue;
    out.push_back(lower(c));
  }
  return out;
}

// The words of a header, in lower case: runs of letters and digits, and a
// capital after a small letter begins a word ("catalogNumber": catalog,
// number).
std::vector<std::string> words(std::string_view header) {
  std::vector<std::string> out;
  std::string word;
  char last = ' ';
  for (const char c : header) {
    if (!is_letter_or_digit(c)) {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      if (c >= 'A' && c <= 'Z' && last >= 'a' && last <= 'z' && !word.empty()) {
        out.push_back(word);
        word.clear();
      }
      word.push_back(lower(c));
    }
    last = c;
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

bool one_of(std::string_view word, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Words that say which object a row is, alone or with a number word
// ("specimen", "catalogNumber"), words that say so only with a number word
// ("field number"), and the number words.
bool object_word(std::string_view w) {
  return one_of(w, {"catalog", "catalogue", "specimen", "specimens", "voucher", "accession",
                    "individual", "sample", "barcode"});
}
bool numbered_object_word(std::string_view w) {
  return one_of(w, {"cat", "record", "museum", "collection", "coll", "field", "inventory",
                    "registration", "reg", "serial", "occurrence", "lab"});
}
bool number_word(std::string_view w) {
  return one_of(w, {"number", "no", "nr", "num", "code", "id", "ids", "uuid", "guid"});
}

// `text` begins with `prefix`, in any letter case of ASCII.
bool begins_with(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

std::string named(const std::vector<std::string>& names, std::size_t field) {
  return names[field].empty() ? "column " + std::to_string(field + 1)
                              : text::quoted_text(names[field]);
}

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
    case Mode::second_reading: return false;
  }
  return false;
}

void warn(Study& study, std::int64_t line, std::string text) {
  study.warnings.push_back({line, std::move(text)});
}

}  // namespace

bool names_taxon(std::string_view header) {
  const std::string s = squeezed(header);
  return one_of(s, {"species", "taxon", "taxa", "scientificname", "otu"});
}

bool names_genus(std::string_view header) { return squeezed(header) == "genus"; }

bool names_identifier(std::string_view header) {
  if (trim_blanks(header) == "#") return true;
  const std::vector<std::string> w = words(header);
  if (w.empty() || w.size() > 3) return false;
  if (w.back() == "id" || w.back() == "ids" || w.back() == "uuid" || w.back() == "guid") {
    return true;  // ID, occurrenceID, specimen_id
  }
  // Words of the object and of its number only, one of the object at least:
  // specimen, voucher, catalogNumber, catalog no., field number.
  bool object = false;
  bool numbered = false;
  bool number = false;
  for (const std::string& word : w) {
    if (object_word(word)) {
      object = true;
    } else if (numbered_object_word(word)) {
      numbered = true;
    } else if (number_word(word)) {
      number = true;
    } else {
      return false;
    }
  }
  return object || (numbered && number);
}

void DistinctValues::add(std::string_view cell, std::int64_t line) {
  if (!distinct_) return;
  const auto fresh = static_cast<std::int32_t>(seen_.size());
  if (!is_missing(cell) && seen_.intern(cell) == fresh) return;
  distinct_ = false;
  repeat_line_ = line;
  repeated_ = cell;
  seen_.release();
}

ShapePlan plan_shape(const std::vector<std::string>& names, ColumnChoice choice) {
  ShapePlan plan;
  const std::vector<std::uint32_t>& characters = choice.characters;
  // The fields read: the characters, the genus and the first column when
  // the survey needs them.
  std::vector<std::uint32_t> fields = characters;
  if (choice.genus) fields.push_back(static_cast<std::uint32_t>(*choice.genus));
  if (choice.species_from_header) fields.push_back(0);
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  const auto position = [&fields](std::size_t field) {
    return static_cast<std::size_t>(std::lower_bound(fields.begin(), fields.end(), field) -
                                    fields.begin());
  };
  plan.column_at.assign(fields.size(), -1);
  for (std::size_t c = 0; c < characters.size(); ++c) {
    plan.column_at[position(characters[c])] = static_cast<std::int32_t>(c);
  }
  if (choice.genus) plan.genus_position = position(*choice.genus);
  // The columns whose every value must be seen: those whose header names
  // an identifier, and the first when a header's taxon column was taken
  // over it (unless it is the genus, which repeats by nature).
  const bool genus_first = names_genus(names[0]);
  for (std::size_t c = 0; c < characters.size(); ++c) {
    const std::uint32_t field = characters[c];
    const bool first = field == 0 && choice.species_from_header && !genus_first;
    if (choice.named[c] == 0 && (first || names_identifier(names[field])) &&
        !(choice.genus && *choice.genus == field)) {
      plan.tracked.push_back({field, position(field), true, {}});
    }
  }
  if (choice.species_from_header && !genus_first &&
      std::none_of(plan.tracked.begin(), plan.tracked.end(),
                   [](const TrackedColumn& t) { return t.field == 0; })) {
    plan.tracked.push_back({0, position(0), false, {}});
  }
  // Columns with an empty header at the end, but those the options name.
  for (std::size_t field = names.size(); field-- > 1 && names[field].empty();) {
    const auto at = std::find(characters.begin(), characters.end(), field);
    if (at == characters.end()) continue;
    const auto c = static_cast<std::size_t>(at - characters.begin());
    if (choice.named[c] == 0) plan.trailing.push_back(c);
  }
  plan.fields = std::move(fields);
  plan.choice = std::move(choice);
  return plan;
}

std::string_view with_genus(std::string_view species, std::string_view genus, std::string& buffer,
                            bool& joined) {
  joined = false;
  if (genus.empty()) return species;
  if (begins_with(species, genus) &&
      (species.size() == genus.size() || species[genus.size()] == ' ')) {
    return species;
  }
  buffer.assign(genus);
  buffer += ' ';
  buffer += species;
  joined = true;
  return buffer;
}

const TrackedColumn* doubtful_species(const TableData& data) {
  if (!data.plan.choice.species_from_header) return nullptr;
  for (const TrackedColumn& tracked : data.plan.tracked) {
    if (tracked.field == 0 && !tracked.values.distinct()) return &tracked;
  }
  return nullptr;
}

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

void survey_shape(TableData& data, Study& study) {
  const std::vector<std::string>& names = data.names;
  const ColumnChoice& choice = data.plan.choice;
  const std::size_t species = choice.species;
  for (const TrackedColumn& tracked : data.plan.tracked) {
    Column* const column = column_of(data, tracked.field);
    if (!tracked.identifier || column == nullptr) continue;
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
    if (names_genus(names[0])) {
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
  for (std::size_t c = data.columns.size(); c-- > 0;) {
    if (data.columns[c].role == Role::ignored) {
      study.characters.erase(study.characters.begin() + static_cast<std::ptrdiff_t>(c));
    }
  }
}

std::string column_for_option(const std::vector<std::string>& names, std::size_t field) {
  const std::string& name = names[field];
  constexpr std::size_t kPlain = 30;
  const bool plain =
      !name.empty() && name.size() <= kPlain && std::all_of(name.begin(), name.end(), [](char c) {
        return is_letter_or_digit(c) || c == '_' || c == '-' || c == '.';
      });
  if (plain && std::find(names.begin(), names.end(), name) - names.begin() ==
                   static_cast<std::ptrdiff_t>(field)) {
    return name;
  }
  const std::string number = std::to_string(field + 1);
  if (std::find(names.begin(), names.end(), number) == names.end()) return number;
  return text::quoted_text(name);
}

}  // namespace taxweight::datafile::table
