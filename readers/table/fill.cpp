// The characters of a table from its columns once every row is read: each
// species' state or measurements, the notes on a column, and the warnings
// of forced-continuous columns.
// Tested in tests/readers/table_reader_test.cpp.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "pool/worker_pool.h"
#include "readers/table/header_words.h"
#include "readers/table/not_numbers.h"
#include "readers/table/table_data.h"
#include "text/name_text.h"

namespace taxweight::datafile::table {

namespace {

constexpr std::size_t kListedDisagreements = 5;  // texts named in a note of rows that disagree
// Species given a note of rows that disagree, the rest counted in one note:
// the first five, as the notes of the species left out name them.
constexpr std::size_t kNamedDisagreements = 5;
constexpr std::int32_t kNone = -1;
constexpr std::int32_t kDisagrees = -2;

// Each species' text id: its rows' one id (missing rows aside), kNone when
// it has none, kDisagrees when they differ.
template <typename IdArray, typename ToId>
std::vector<std::int32_t> species_ids(const IdArray& ids, ToId to_id, const TableData& data,
                                      std::size_t species) {
  std::vector<std::int32_t> state(species, kNone);
  ids.for_each([&](std::size_t row, auto raw) {
    const std::int32_t id = to_id(raw);
    if (id == kMissingId) return;
    std::int32_t& s = state[static_cast<std::size_t>(data.species_of_row[row])];
    if (s == kNone) {
      s = id;
    } else if (s >= 0 && s != id) {
      s = kDisagrees;
    }
  });
  return state;
}

// The notes of the first species whose rows disagree, their texts in row
// order, and how many more there are.
template <typename IdArray, typename ToId>
void disagreement_notes(Character& character, const IdArray& ids, ToId to_id,
                        const TextDictionary& texts, const std::vector<std::int32_t>& state,
                        const TableData& data, const Study& study) {
  // The species named: the index of each in `listed`, or kNone.
  std::vector<std::int32_t> named(state.size(), kNone);
  std::size_t disagreeing = 0;
  for (std::size_t s = 0; s < state.size(); ++s) {
    if (state[s] != kDisagrees) continue;
    if (disagreeing < kNamedDisagreements) named[s] = static_cast<std::int32_t>(disagreeing);
    ++disagreeing;
  }
  std::vector<std::vector<std::int32_t>> listed(std::min(disagreeing, kNamedDisagreements));
  ids.for_each([&](std::size_t row, auto raw) {
    const std::int32_t id = to_id(raw);
    const std::int32_t at = named[static_cast<std::size_t>(data.species_of_row[row])];
    if (id == kMissingId || at == kNone) return;
    std::vector<std::int32_t>& list = listed[static_cast<std::size_t>(at)];
    if (list.size() <= kListedDisagreements &&
        std::find(list.begin(), list.end(), id) == list.end()) {
      list.push_back(id);
    }
  });
  for (std::size_t s = 0; s < state.size(); ++s) {
    if (named[s] == kNone) continue;
    const std::vector<std::int32_t>& list = listed[static_cast<std::size_t>(named[s])];
    std::string note = study.species[s] + ": rows disagree (";
    for (std::size_t i = 0; i < list.size() && i < kListedDisagreements; ++i) {
      if (i > 0) note += ", ";
      note += texts.text(list[i]);
    }
    if (list.size() > kListedDisagreements) note += ", ...";
    character.notes.push_back(note + ")");
  }
  if (disagreeing > kNamedDisagreements) {
    character.notes.push_back("and " + std::to_string(disagreeing - kNamedDisagreements) +
                              " more species with rows that disagree");
  }
}

// A discrete character from each row's text id (kMissingId for none): each
// species' state when its rows agree, kDisagree when they do not.
template <typename IdArray, typename ToId>
void fill_from_ids(Character& character, const IdArray& ids, ToId to_id,
                   const TextDictionary& texts, const TableData& data, const Study& study) {
  const std::size_t species = study.species.size();
  const std::vector<std::int32_t> state = species_ids(ids, to_id, data, species);
  if (std::find(state.begin(), state.end(), kDisagrees) != state.end()) {
    disagreement_notes(character, ids, to_id, texts, state, data, study);
  }
  // The states held by the species weighed, in order of first appearance.
  std::vector<std::int32_t> renumbered(texts.size(), kNone);
  for (const std::int32_t s : state) {
    if (s >= 0) renumbered[static_cast<std::size_t>(s)] = 0;
  }
  std::int32_t next = 0;
  for (std::size_t id = 0; id < renumbered.size(); ++id) {
    if (renumbered[id] == kNone) continue;
    renumbered[id] = next++;
    character.discrete.states.emplace_back(texts.text(static_cast<std::int32_t>(id)));
  }
  character.discrete.state_of.resize(species);
  for (std::size_t s = 0; s < species; ++s) {
    character.discrete.state_of[s] = state[s] >= 0 ? renumbered[static_cast<std::size_t>(state[s])]
                                     : state[s] == kDisagrees ? DiscreteData::kDisagree
                                                              : DiscreteData::kMissing;
  }
}

// A continuous character: each species' measurements, in row order. When
// each species' rows follow each other (`rows_of` then holds each species'
// rows), that is the order of the file.
void fill_continuous(Character& character, Column& column, const TableData& data,
                     const Study& study, const std::vector<std::size_t>& rows_of) {
  character.kind = CharacterKind::continuous;
  const std::size_t species = study.species.size();
  std::vector<std::size_t>& start = character.continuous.start;
  std::vector<float>& values = character.continuous.values;
  start.assign(species + 1, 0);
  if (data.grouped && column.measured == column.values.size()) {  // the column's own values
    for (std::size_t s = 0; s < species; ++s) start[s + 1] = start[s] + rows_of[s];
    values = column.values.take();
    return;
  }
  if (data.grouped) {  // the values as they stand, the missing left out
    values.reserve(column.measured);
    for (std::size_t s = 0; s < species; ++s) start[s + 1] = rows_of[s];
    column.values.for_each_chunk([&](std::size_t first, const float* chunk, std::size_t n) {
      for (std::size_t k = 0; k < n; ++k) {
        if (!std::isnan(chunk[k])) {
          values.push_back(chunk[k]);
        } else {
          --start[static_cast<std::size_t>(data.species_of_row[first + k]) + 1];
        }
      }
    });
    for (std::size_t s = 0; s < species; ++s) start[s + 1] += start[s];
    return;
  }
  column.values.for_each([&](std::size_t row, float value) {
    if (!std::isnan(value)) ++start[static_cast<std::size_t>(data.species_of_row[row]) + 1];
  });
  for (std::size_t s = 0; s < species; ++s) start[s + 1] += start[s];
  values.resize(start[species]);
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  column.values.for_each([&](std::size_t row, float value) {
    if (!std::isnan(value))
      values[next[static_cast<std::size_t>(data.species_of_row[row])]++] = value;
  });
}

// A discrete column most of whose cells that are not missing are numbers:
// the note that says which cells made it discrete.
void looks_numeric_note(Character& character, const Column& column, const TableData& data) {
  if (column.kind || column.first_text.empty() || column.numbers <= column.others) {
    return;
  }
  character.notes.insert(character.notes.begin(), not_numbers_note(column, data));
}

// The warning of a forced-continuous column whose texts were read as missing.
Warning dropped_warning(const Column& column, const std::string& name) {
  std::string text = text::quoted_text(column.first_text) + " in the column " +
                     text::quoted_text(name) + " is not a number: read as missing data";
  if (column.dropped > 1) {
    text += ", and so are " + std::to_string(column.dropped - 1) +
            (column.dropped == 2 ? " more cell" : " more cells") + " of the column";
  }
  return {column.first_line, text};
}

// Every measurement of the column a whole number: told at the first that is
// not, which in a column of measurements comes in its first rows.
bool whole_numbers(const Column& column) {
  bool whole = true;
  column.values.for_each_chunk([&whole](std::size_t, const float* values, std::size_t n) {
    for (std::size_t k = 0; k < n && whole; ++k) {
      whole = std::isnan(values[k]) || values[k] == std::trunc(values[k]);
    }
  });
  return whole;
}

// Whole numbers the same within every species, some species measured twice
// or more: a character coded in numbers (0/1 for absent and present, 1/2/3
// for three forms), not a measurement.
bool coded_numbers(const Column& column, const TableData& data, std::size_t species) {
  if (!whole_numbers(column)) return false;
  std::vector<float> first(species, std::numeric_limits<float>::quiet_NaN());
  bool twice = false;
  bool constant = true;
  column.values.for_each([&](std::size_t row, float value) {
    if (std::isnan(value)) return;
    float& seen = first[static_cast<std::size_t>(data.species_of_row[row])];
    if (std::isnan(seen)) {
      seen = value;
    } else {
      twice = true;
      constant = constant && seen == value;
    }
  });
  return twice && constant;
}

}  // namespace

std::string discrete_reason(const Column& column) {
  return "line " + std::to_string(column.first_line) + ": " + text::quoted_text(column.first_text) +
         " is not a number";
}

void fill_discrete(Character& character, Column& column, const TableData& data,
                   const Study& study) {
  character.kind = CharacterKind::discrete;
  if (column.ids == Ids::narrow) {
    fill_from_ids(
        character, column.narrow,
        [](std::uint8_t id) {
          return id == kNarrowMissing ? kMissingId : static_cast<std::int32_t>(id);
        },
        column.texts, data, study);
  } else {
    fill_from_ids(
        character, column.wide, [](std::int32_t id) { return id; }, column.texts, data, study);
  }
  looks_numeric_note(character, column, data);
  if (column.role == Role::coded) {
    character.notes.insert(character.notes.begin(),
                           "read as a coded character: whole numbers, the same within each "
                           "species (--continuous " +
                               column_for_option(data.names, column.field) +
                               " weighs them as measurements)");
  }
}

namespace {

// What filling one character tells the table: the warning of a
// forced-continuous column, whether its texts must be read again, and
// whether it is a measured character of a table of one row per species.
struct Filled {
  std::optional<Warning> warning;
  bool second_reading = false;
  bool unweighable = false;
};

// Character `c` from its column, which it then lets go of (but for a second
// reading).
Filled fill_character(std::size_t c, TableData& data, Study& study,
                      const std::vector<std::size_t>& rows_of) {
  Column& column = data.columns[c];
  Character& character = study.characters[c];
  Filled filled;
  character.name = data.names[column.field];
  if (character.name.empty()) character.name = "column " + std::to_string(column.field + 1);
  switch (column.role) {
    case Role::identifier: character.unreadable = "identifier: not weighed"; break;
    case Role::species_name:
      character.unreadable = "part of the species' names: not weighed";
      break;
    case Role::ignored:
    case Role::character:
    case Role::coded: break;
  }
  if (column.role != Role::character) {
    column.drop_values();
    column.drop_texts();
    return filled;
  }
  switch (column.mode) {
    case Mode::texts: fill_discrete(character, column, data, study); break;
    case Mode::measurements:
      if (column.kind == CharacterKind::continuous ||
          (!column.kind && data.repeated && !coded_numbers(column, data, study.species.size()))) {
        fill_continuous(character, column, data, study, rows_of);
        if (column.dropped > 0) filled.warning = dropped_warning(column, character.name);
        filled.unweighable = !data.repeated;
      } else if (!column.kind && data.repeated) {
        column.role = Role::coded;
        if (column.ids == Ids::none) {  // its texts were dropped: they are read again
          column.drop_values();
          column.mode = Mode::second_reading;
          character.kind = CharacterKind::discrete;
        } else {
          fill_discrete(character, column, data, study);
        }
      } else if (!column.kind && !whole_numbers(column)) {
        // One row per species: numbers with decimals are measurements, not
        // states, and one measurement a species leaves the test nothing.
        character.unreadable =
            "measurements, one row a species: not weighed (give a row for each specimen to "
            "weigh it as continuous, or --discrete " +
            column_for_option(data.names, column.field) + " to take each value as a state)";
        filled.unweighable = true;
      } else {
        fill_discrete(character, column, data,
                      study);  // its texts were kept: no species came twice
      }
      break;
    case Mode::second_reading: character.kind = CharacterKind::discrete; break;
  }
  filled.second_reading = column.mode == Mode::second_reading;
  if (!filled.second_reading) {
    column.drop_values();
    column.drop_texts();
  }
  return filled;
}

}  // namespace

std::vector<std::size_t> fill_characters(TableData& data, Study& study, WorkerPool* pool) {
  std::vector<std::size_t> rows_of(data.grouped ? study.species.size() : 0);
  data.species_of_row.for_each([&rows_of](std::size_t, std::int32_t s) {
    if (!rows_of.empty()) ++rows_of[static_cast<std::size_t>(s)];
  });
  const std::size_t characters = data.columns.size();
  study.characters.resize(characters);
  // Each character from its own column, on any thread; the warnings and the
  // second reading in the order of the columns.
  std::vector<Filled> filled(characters);
  const auto fill = [&](std::size_t c) { filled[c] = fill_character(c, data, study, rows_of); };
  if (pool != nullptr) {
    pool->run(characters, fill);
  } else {
    for (std::size_t c = 0; c < characters; ++c) fill(c);
  }
  std::vector<std::size_t> second;
  bool unweighable = false;  // a measured character in a table of one row per species
  for (std::size_t c = 0; c < characters; ++c) {
    if (filled[c].warning) study.warnings.push_back(std::move(*filled[c].warning));
    if (filled[c].second_reading) second.push_back(c);
    unweighable = unweighable || filled[c].unweighable;
  }
  if (unweighable) {
    study.warnings.push_back(
        {data.header_line,
         "every species has one row: measured characters need one row per specimen"});
  }
  std::stable_sort(study.warnings.begin(), study.warnings.end(),
                   [](const Warning& a, const Warning& b) { return a.line < b.line; });
  return second;
}

}  // namespace taxweight::datafile::table
