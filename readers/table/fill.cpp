// The characters of a table from its columns once every row is read: each
// species' state or measurements, the notes on a column, and the warnings
// of forced-continuous columns.
#include <algorithm>
#include <cmath>

#include "readers/table/not_numbers.h"
#include "readers/table/table_data.h"
#include "text/name_text.h"

namespace taxweight::datafile::table {

namespace {

constexpr std::size_t kListedDisagreements = 5;  // texts named in a note of rows that disagree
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

// The notes of the species whose rows disagree: their texts in row order.
template <typename IdArray, typename ToId>
void disagreement_notes(Character& character, const IdArray& ids, ToId to_id,
                        const TextDictionary& texts, const std::vector<std::int32_t>& state,
                        const TableData& data, const Study& study) {
  const std::size_t species = state.size();
  std::vector<std::vector<std::int32_t>> listed(species);
  ids.for_each([&](std::size_t row, auto raw) {
    const std::int32_t id = to_id(raw);
    const auto s = static_cast<std::size_t>(data.species_of_row[row]);
    if (id == kMissingId || state[s] != kDisagrees) return;
    std::vector<std::int32_t>& list = listed[s];
    if (list.size() <= kListedDisagreements &&
        std::find(list.begin(), list.end(), id) == list.end()) {
      list.push_back(id);
    }
  });
  for (std::size_t s = 0; s < species; ++s) {
    if (state[s] != kDisagrees) continue;
    std::string note = study.species[s] + ": rows disagree (";
    for (std::size_t i = 0; i < listed[s].size() && i < kListedDisagreements; ++i) {
      if (i > 0) note += ", ";
      note += texts.text(listed[s][i]);
    }
    if (listed[s].size() > kListedDisagreements) note += ", ...";
    character.notes.push_back(note + ")");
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
void fill_continuous(Character& character, const Column& column, const TableData& data,
                     const Study& study, const std::vector<std::size_t>& rows_of) {
  character.kind = CharacterKind::continuous;
  const std::size_t species = study.species.size();
  std::vector<std::size_t>& start = character.continuous.start;
  std::vector<float>& values = character.continuous.values;
  start.assign(species + 1, 0);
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
  if (data.options.forced_kind || column.first_text.empty() || column.numbers <= column.others) {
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
}

std::vector<std::size_t> fill_characters(TableData& data, Study& study) {
  std::vector<std::size_t> second;
  const std::optional<CharacterKind> forced = data.options.forced_kind;
  std::vector<std::size_t> rows_of(data.grouped ? study.species.size() : 0);
  data.species_of_row.for_each([&rows_of](std::size_t, std::int32_t s) {
    if (!rows_of.empty()) ++rows_of[static_cast<std::size_t>(s)];
  });
  study.characters.resize(data.columns.size());
  for (std::size_t c = 0; c < data.columns.size(); ++c) {
    Column& column = data.columns[c];
    Character& character = study.characters[c];
    const std::uint32_t field = data.layout.characters[c];
    character.name = data.names[field];
    if (character.name.empty()) character.name = "column " + std::to_string(field + 1);
    switch (column.mode) {
      case Mode::texts: fill_discrete(character, column, data, study); break;
      case Mode::measurements:
        if (forced == CharacterKind::continuous || (!forced && data.repeated)) {
          fill_continuous(character, column, data, study, rows_of);
          if (column.dropped > 0) study.warnings.push_back(dropped_warning(column, character.name));
        } else {
          fill_discrete(character, column, data,
                        study);  // its texts were kept: no species came twice
        }
        break;
      case Mode::second_reading:
        character.kind = CharacterKind::discrete;
        second.push_back(c);
        break;
    }
    if (column.mode != Mode::second_reading) {
      column.drop_values();
      column.drop_texts();
    }
  }
  std::stable_sort(study.warnings.begin(), study.warnings.end(),
                   [](const Warning& a, const Warning& b) { return a.line < b.line; });
  return second;
}

}  // namespace taxweight::datafile::table
