// Specimen tables through libcsv: the cells of each column kept in the
// least memory that still lets its kind be decided at the end.
//
// A column's kind is known only when the whole table has been read: it is
// continuous when every cell is a measurement and some species has two rows
// or more. So while a column holds only measurements it keeps their floats
// (4 bytes a cell, NaN for missing data) and, for the case that it turns out
// discrete, the texts of its cells as ids into a dictionary: 1 byte a cell
// while it has at most 255 distinct texts, 4 bytes beyond that as long as no
// species has come twice (a one-row-per-species table, where numbers are
// states). Once a species comes twice and a column of measurements has more
// than 255 distinct texts, its texts are dropped: it will be continuous
// unless a cell that is not a measurement comes later, and then its texts
// are read again from the file (a second reading of those columns only), or,
// when the input cannot be read again, the character is not weighed, with
// the reason. A column that meets a cell that is not a measurement keeps
// 4-byte ids and its dictionary only.
#include "datafile/table_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafile/data_file_error.h"
#include "datafile/table_cells.h"
#include "datafile/table_scan.h"
#include "datafile/table_store.h"

namespace taxweight::datafile {

namespace table {

namespace {

constexpr std::int32_t kMissing = -1;
constexpr std::uint8_t kNarrowMissing = 255;
constexpr std::int32_t kNarrowTexts = 255;       // distinct texts a 1-byte id tells apart
constexpr std::size_t kListedDisagreements = 5;  // texts named in a note of rows that disagree

enum class Mode {
  measurements,    // every cell so far a measurement or missing
  texts,           // discrete: text ids only
  second_reading,  // discrete, but its earlier texts were dropped
  unreadable,      // forced continuous, with a cell that is not a measurement
};
enum class Ids { none, narrow, wide };

struct alignas(64) Column {  // what each cell reads, on one cache line
  Mode mode = Mode::measurements;
  Ids ids = Ids::narrow;
  ChunkedArray<float> values;  // measurements; NaN for missing data
  std::size_t measured = 0;    // the values that are not NaN
  ChunkedArray<std::uint8_t> narrow;
  ChunkedArray<std::int32_t> wide;
  TextDictionary texts;
  std::string reason;  // the first cell that is not a measurement, and its line

  void drop_values() { values.release(); }
  void drop_texts() {
    narrow.release();
    wide.release();
    texts.release();
    ids = Ids::none;
  }
  void widen() {
    narrow.for_each([this](std::size_t, std::uint8_t id) {
      wide.push_back(id == kNarrowMissing ? kMissing : static_cast<std::int32_t>(id));
    });
    narrow.release();
    ids = Ids::wide;
  }
};

// A cell as a message shows it: quoted, and cut after 40 bytes.
std::string shown(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string out(1, '"');
  out.append(text.substr(0, kShown));
  if (text.size() > kShown) out.append("...");
  out.push_back('"');
  return out;
}

// A cell's state id in a column of texts.
std::int32_t text_id(Column& column, std::string_view text) {
  return is_missing(text) ? kMissing : column.texts.intern(text);
}

// What both readings share: the species of every row and the columns.
struct TableData {
  explicit TableData(const TableOptions& options, bool comma)
      : forced(options.forced_kind), decimal_comma(comma) {}

  std::optional<CharacterKind> forced;
  bool decimal_comma;
  std::vector<std::string> names;  // the header's cells
  std::vector<Column> columns;
  TextIndex species_index;
  ChunkedArray<std::int32_t> species_of_row;
  bool repeated = false;  // some species has two rows or more
  bool grouped = true;    // each species' rows follow each other

  // The id of a species already in `study`, or its new id.
  std::int32_t species_id(Study& study, std::string_view name) {
    const auto fresh = static_cast<std::int32_t>(study.species.size());
    return species_index.find_or_add(name, fresh, [&study](std::int32_t id) -> std::string_view {
      return study.species[static_cast<std::size_t>(id)];
    });
  }
};

class FirstReading {
 public:
  FirstReading(TableData& data, Study& study) : data_(data), study_(study) {}

  void header(std::vector<std::string> names) {
    data_.names = std::move(names);
    data_.columns.resize(data_.names.size() - 1);
    columns_ = data_.columns.data();
    for (Column& column : data_.columns) {
      if (data_.forced == CharacterKind::discrete) {
        column.mode = Mode::texts;
        column.ids = Ids::wide;
      } else if (data_.forced == CharacterKind::continuous) {
        column.ids = Ids::none;  // its texts are never states
      }
    }
  }

  void species(std::string_view name, const TableScanner&) {
    if (last_species_ >= 0 && name == study_.species[static_cast<std::size_t>(last_species_)]) {
      data_.species_of_row.push_back(last_species_);  // the row's species is the last row's
      if (!data_.repeated) note_repeat();
      return;
    }
    const std::int32_t id = data_.species_id(study_, name);
    if (static_cast<std::size_t>(id) == study_.species.size()) {
      study_.species.emplace_back(name);
    } else if (!data_.repeated) {
      note_repeat();
    }
    if (id != last_species_ && static_cast<std::size_t>(id) + 1 != study_.species.size())
      data_.grouped = false;
    last_species_ = id;
    data_.species_of_row.push_back(id);
  }

  void cell(std::size_t index, std::string_view raw, const TableScanner& at) {
    Column& column = columns_[index];
    switch (column.mode) {
      case Mode::measurements: measurement_cell(column, raw, at); break;
      case Mode::texts: column.wide.push_back(text_id(column, trim_blanks(raw))); break;
      case Mode::second_reading:
      case Mode::unreadable: break;
    }
  }

  void row_end(const TableScanner&) {}

 private:
  // A species has come twice: columns of measurements will be continuous
  // unless a text comes, so their many texts need not be kept.
  void note_repeat() {
    data_.repeated = true;
    for (Column& column : data_.columns) {
      if (column.mode == Mode::measurements && column.ids == Ids::wide) column.drop_texts();
    }
  }

  void measurement_cell(Column& column, std::string_view raw, const TableScanner& at) {
    if (const std::optional<float> value = read_plain_measurement(raw, data_.decimal_comma)) {
      column.values.push_back(*value);  // the common cell, with nothing to trim
      ++column.measured;
      if (column.ids != Ids::none) add_text(column, raw);
      return;
    }
    const std::string_view text = trim_blanks(raw);
    if (is_missing(text)) {
      column.values.push_back(std::numeric_limits<float>::quiet_NaN());
      if (column.ids == Ids::narrow) column.narrow.push_back(kNarrowMissing);
      if (column.ids == Ids::wide) column.wide.push_back(kMissing);
      return;
    }
    const std::optional<float> value = read_measurement(text, data_.decimal_comma);
    if (!value) {
      not_a_measurement(column, text, at);
      return;
    }
    column.values.push_back(*value);
    ++column.measured;
    if (column.ids != Ids::none) add_text(column, text);
  }

  void add_text(Column& column, std::string_view text) {
    const std::int32_t id = column.texts.intern(text);
    if (column.ids == Ids::wide) {
      column.wide.push_back(id);
    } else if (id < kNarrowTexts) {
      column.narrow.push_back(static_cast<std::uint8_t>(id));
    } else if (data_.repeated) {
      column.drop_texts();  // continuous, unless a text comes later
    } else {
      column.widen();
      column.wide.push_back(id);
    }
  }

  void not_a_measurement(Column& column, std::string_view text, const TableScanner& at) {
    column.drop_values();
    if (data_.forced == CharacterKind::continuous || column.ids == Ids::none) {
      column.reason =
          "line " + std::to_string(at.line_of(text)) + ": " + shown(text) + " is not a number";
      column.mode =
          data_.forced == CharacterKind::continuous ? Mode::unreadable : Mode::second_reading;
      return;
    }
    if (column.ids == Ids::narrow) column.widen();
    column.mode = Mode::texts;
    column.wide.push_back(column.texts.intern(text));
  }

  TableData& data_;
  Study& study_;
  Column* columns_ = nullptr;  // data_.columns, once the header is read
  std::int32_t last_species_ = -1;
};

// The second reading, for the columns whose texts were dropped: the same
// rows again, now keeping those columns' texts.
class SecondReading {
 public:
  SecondReading(TableData& data, Study& study) : data_(data), study_(study) {}

  void header(std::vector<std::string> names) {
    if (names.size() != data_.names.size()) changed(1);
  }
  void species(std::string_view name, const TableScanner& at) {
    if (row_ >= data_.species_of_row.size() ||
        data_.species_id(study_, name) != data_.species_of_row[row_]) {
      changed(at.row_line());
    }
  }
  void cell(std::size_t index, std::string_view raw, const TableScanner&) {
    Column& column = data_.columns[index];
    if (column.mode == Mode::second_reading)
      column.wide.push_back(text_id(column, trim_blanks(raw)));
  }
  void row_end(const TableScanner&) { ++row_; }

  void check_end(std::int64_t line) const {
    if (row_ != data_.species_of_row.size()) changed(line);
  }

 private:
  [[noreturn]] static void changed(std::int64_t line) {
    throw DataFileError(line, "the file changed while it was read");
  }

  TableData& data_;
  Study& study_;
  std::size_t row_ = 0;
};

// A discrete character from each row's text id (kMissing for none): each
// species' state when its rows agree, left out when they disagree.
template <typename IdArray, typename ToId>
void fill_discrete(Character& character, const IdArray& ids, ToId to_id,
                   const TextDictionary& texts, const TableData& data, const Study& study) {
  constexpr std::int32_t kNone = -1;
  constexpr std::int32_t kDisagree = -2;
  const std::size_t species = study.species.size();
  std::vector<std::int32_t> state(species, kNone);
  bool disagreement = false;
  ids.for_each([&](std::size_t row, auto raw) {
    const std::int32_t id = to_id(raw);
    if (id == kMissing) return;
    std::int32_t& s = state[static_cast<std::size_t>(data.species_of_row[row])];
    if (s == kNone) {
      s = id;
    } else if (s >= 0 && s != id) {
      s = kDisagree;
      disagreement = true;
    }
  });

  if (disagreement) {  // the texts of each such species' rows, in row order
    std::vector<std::vector<std::int32_t>> listed(species);
    ids.for_each([&](std::size_t row, auto raw) {
      const std::int32_t id = to_id(raw);
      const auto s = static_cast<std::size_t>(data.species_of_row[row]);
      if (id == kMissing || state[s] != kDisagree) return;
      std::vector<std::int32_t>& list = listed[s];
      if (list.size() <= kListedDisagreements &&
          std::find(list.begin(), list.end(), id) == list.end()) {
        list.push_back(id);
      }
    });
    for (std::size_t s = 0; s < species; ++s) {
      if (state[s] != kDisagree) continue;
      std::string note = study.species[s] + ": rows disagree (";
      for (std::size_t i = 0; i < listed[s].size() && i < kListedDisagreements; ++i) {
        if (i > 0) note += ", ";
        note += texts.text(listed[s][i]);
      }
      if (listed[s].size() > kListedDisagreements) note += ", ...";
      character.notes.push_back(note + ")");
    }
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
    character.discrete.state_of[s] =
        state[s] >= 0 ? renumbered[static_cast<std::size_t>(state[s])] : DiscreteData::kMissing;
  }
}

void fill_discrete(Character& character, Column& column, const TableData& data,
                   const Study& study) {
  character.kind = CharacterKind::discrete;
  if (column.ids == Ids::narrow) {
    fill_discrete(
        character, column.narrow,
        [](std::uint8_t id) {
          return id == kNarrowMissing ? kMissing : static_cast<std::int32_t>(id);
        },
        column.texts, data, study);
  } else {
    fill_discrete(
        character, column.wide, [](std::int32_t id) { return id; }, column.texts, data, study);
  }
}

// A continuous character: each species' measurements, in row order. When
// each species' rows follow each other, that is the order of the file.
void fill_continuous(Character& character, const Column& column, const TableData& data,
                     const Study& study) {
  character.kind = CharacterKind::continuous;
  const std::size_t species = study.species.size();
  std::vector<std::size_t>& start = character.continuous.start;
  std::vector<float>& values = character.continuous.values;
  start.assign(species + 1, 0);
  if (data.grouped) {
    values.reserve(column.measured);
    column.values.for_each([&](std::size_t row, float value) {
      if (std::isnan(value)) return;
      values.push_back(value);
      ++start[static_cast<std::size_t>(data.species_of_row[row]) + 1];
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

// The characters from the columns of the first reading; the indices of
// those that need the second.
std::vector<std::size_t> fill_characters(TableData& data, Study& study) {
  std::vector<std::size_t> second;
  study.characters.resize(data.columns.size());
  for (std::size_t c = 0; c < data.columns.size(); ++c) {
    Column& column = data.columns[c];
    Character& character = study.characters[c];
    character.name = data.names[c + 1];
    if (character.name.empty()) character.name = "column " + std::to_string(c + 2);
    switch (column.mode) {
      case Mode::texts: fill_discrete(character, column, data, study); break;
      case Mode::measurements:
        if (data.forced == CharacterKind::continuous || (!data.forced && data.repeated)) {
          fill_continuous(character, column, data, study);
        } else {
          fill_discrete(character, column, data,
                        study);  // its texts were kept: no species came twice
        }
        break;
      case Mode::unreadable:
        character.kind = CharacterKind::continuous;
        character.unreadable = column.reason;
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
  return second;
}

}  // namespace

Study read_table_in_blocks(DataInput& input, const TableOptions& options, std::size_t block_bytes) {
  const Layout layout = detect_layout(input);
  Study study;
  TableData data(options, layout.delimiter == ';');
  {
    FirstReading first(data, study);
    TableScanner scanner(input, layout, block_bytes);
    scanner.run(first);
  }
  const std::vector<std::size_t> second = fill_characters(data, study);
  if (second.empty()) return study;

  if (!input.rewind()) {
    for (const std::size_t c : second) {
      study.characters[c].unreadable =
          data.columns[c].reason +
          ", so the column is discrete; its earlier cells were kept as numbers "
          "only, and " +
          input.name() +
          " cannot be read again for their texts: "
          "give the table as a file";
    }
    return study;
  }
  for (const std::size_t c : second) data.columns[c].ids = Ids::wide;
  SecondReading again(data, study);
  TableScanner scanner(input, layout, block_bytes);
  scanner.run(again);
  again.check_end(scanner.row_line());
  for (const std::size_t c : second) {
    fill_discrete(study.characters[c], data.columns[c], data, study);
    data.columns[c].drop_texts();
  }
  return study;
}

}  // namespace table

Study read_table(DataInput& input, const TableOptions& options) {
  return table::read_table_in_blocks(input, options, table::kBlockBytes);
}

}  // namespace taxweight::datafile
