// Specimen tables: the readings of the rows into the columns of
// table_data.h, and the characters made of them at the end (table_fill.cpp).
#include "readers/table/table_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "readers/table/cells.h"
#include "readers/table/columns.h"
#include "readers/table/encoding.h"
#include "readers/table/scan.h"
#include "readers/table/table_data.h"
#include "study/data_file_error.h"

namespace taxweight::datafile {

namespace table {

namespace {

// The line of a row's cell of character `c`.
std::int64_t cell_line(const RowBatch& batch, std::size_t row, std::size_t characters,
                       std::size_t c) {
  return batch.cell_lines.empty() ? batch.lines[row]
                                  : batch.cell_lines[row * (characters + 1) + 1 + c];
}

class FirstReading final : public RowSink {
 public:
  FirstReading(TableData& data, Study& study) : data_(data), study_(study) {}

  void header(std::vector<std::string> names, std::int64_t line, RowLayout& layout) override {
    choose_columns(names, data_.options, line, layout);
    data_.names = std::move(names);
    data_.layout = layout;
    data_.columns.resize(layout.characters.size());
    for (Column& column : data_.columns) {
      if (data_.options.forced_kind == CharacterKind::discrete) {
        column.mode = Mode::texts;
        column.ids = Ids::wide;
      } else if (data_.options.forced_kind == CharacterKind::continuous) {
        column.ids = Ids::none;  // its texts are never states
      }
    }
  }

  // The species of every row first, then each column down the batch: a
  // column's cells in row order, as the file has them. The one thing a row's
  // species tells the columns, that some species has come twice, reaches
  // each column at that row.
  void rows(const RowBatch& batch) override {
    const std::size_t characters = data_.columns.size();
    const std::size_t stride = characters + 1;
    const std::size_t rows = batch.rows();
    std::size_t repeat_row = data_.repeated ? 0 : rows;
    for (std::size_t r = 0; r < rows; ++r) {
      species(batch.cells[r * stride], batch.lines[r]);
      if (data_.repeated && repeat_row == rows) repeat_row = r;
    }
    for (std::size_t c = 0; c < characters; ++c) {
      Column& column = data_.columns[c];
      const float* const values = batch.values.data() + c;
      for (std::size_t r = 0; r < rows; ++r) {
        if (r == repeat_row) after_repeat(column);
        const float value = values[r * characters];
        if (column.mode == Mode::measurements && column.ids == Ids::none && !std::isnan(value)) {
          column.values.push_back(value);  // the common cell
          ++column.measured;
          continue;
        }
        cell(column, value, batch.cells[r * stride + 1 + c], cell_line(batch, r, characters, c),
             r >= repeat_row);
      }
    }
  }

 private:
  void species(std::string_view name, std::int64_t line) {
    if (last_species_ >= 0 && name == study_.species[static_cast<std::size_t>(last_species_)]) {
      data_.species_of_row.push_back(last_species_);  // the row's species is the last row's
      if (!data_.repeated) note_repeat();
      return;
    }
    const std::int32_t id = data_.species_id(study_, name);
    if (static_cast<std::size_t>(id) == study_.species.size()) {
      study_.species.emplace_back(name);
      if (std::optional<std::string> warning =
              data_.spellings.add(name, id, line, study_.species)) {
        study_.warnings.push_back({line, std::move(*warning)});
      }
    } else if (!data_.repeated) {
      note_repeat();
    }
    if (id != last_species_ && static_cast<std::size_t>(id) + 1 != study_.species.size())
      data_.grouped = false;
    last_species_ = id;
    data_.species_of_row.push_back(id);
  }

  // A species has come twice: columns of measurements will be continuous
  // unless a text comes, so their many texts need not be kept.
  void note_repeat() { data_.repeated = true; }
  static void after_repeat(Column& column) {
    if (column.mode == Mode::measurements && column.ids == Ids::wide) column.drop_texts();
  }

  // A cell other than the common one; `repeated`: some species has come
  // twice by its row.
  void cell(Column& column, float value, std::string_view text, std::int64_t line, bool repeated) {
    const bool number = !std::isnan(value);
    const bool missing = is_missing_value(value);
    switch (column.mode) {
      case Mode::measurements:
        if (number) {
          column.values.push_back(value);
          ++column.measured;
          if (column.ids != Ids::none) add_text(column, text, repeated);
        } else if (missing) {
          column.values.push_back(std::numeric_limits<float>::quiet_NaN());
          if (column.ids == Ids::narrow) column.narrow.push_back(kNarrowMissing);
          if (column.ids == Ids::wide) column.wide.push_back(kMissingId);
        } else {
          not_a_measurement(column, text, line);
        }
        return;
      case Mode::texts:
        column.wide.push_back(missing ? kMissingId : column.texts.intern(text));
        [[fallthrough]];
      case Mode::second_reading:
        column.numbers += number ? 1 : 0;
        column.others += !number && !missing ? 1 : 0;
        return;
    }
  }

  static void add_text(Column& column, std::string_view text, bool repeated) {
    const std::int32_t id = column.texts.intern(text);
    if (column.ids == Ids::wide) {
      column.wide.push_back(id);
    } else if (id < kNarrowTexts) {
      column.narrow.push_back(static_cast<std::uint8_t>(id));
    } else if (repeated) {
      column.drop_texts();  // continuous, unless a text comes later
    } else {
      column.widen();
      column.wide.push_back(id);
    }
  }

  void not_a_measurement(Column& column, std::string_view text, std::int64_t line) {
    if (column.first_text.empty()) {
      column.first_text = text;
      column.first_line = line;
    }
    if (data_.options.forced_kind == CharacterKind::continuous) {
      column.values.push_back(std::numeric_limits<float>::quiet_NaN());  // missing, with a warning
      ++column.dropped;
      return;
    }
    column.drop_values();
    column.numbers = column.measured;
    column.others = 1;
    if (column.ids == Ids::none) {
      column.mode = Mode::second_reading;
      return;
    }
    if (column.ids == Ids::narrow) column.widen();
    column.mode = Mode::texts;
    column.wide.push_back(column.texts.intern(text));
  }

  TableData& data_;
  Study& study_;
  std::int32_t last_species_ = -1;
};

// The second reading, for the columns whose texts were dropped: the same
// rows again, now keeping those columns' texts.
class SecondReading final : public RowSink {
 public:
  SecondReading(TableData& data, Study& study) : data_(data), study_(study) {}

  void header(std::vector<std::string> names, std::int64_t line, RowLayout& layout) override {
    if (names != data_.names) changed(line);
    choose_columns(names, data_.options, line, layout);
  }
  void rows(const RowBatch& batch) override {
    const std::size_t characters = data_.columns.size();
    for (std::size_t r = 0; r < batch.rows(); ++r) {
      const std::string_view* const cells = batch.cells.data() + r * (characters + 1);
      if (row_ >= data_.species_of_row.size() ||
          data_.species_id(study_, cells[0]) != data_.species_of_row[row_]) {
        changed(batch.lines[r]);
      }
      for (std::size_t c = 0; c < characters; ++c) {
        Column& column = data_.columns[c];
        if (column.mode != Mode::second_reading) continue;
        const std::string_view text = cells[1 + c];
        column.wide.push_back(is_missing(text, data_.layout.missing) ? kMissingId
                                                                     : column.texts.intern(text));
      }
      ++row_;
    }
  }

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

// The columns that needed a second reading, on an input that cannot give it.
void without_second_reading(TableData& data, Study& study, const std::vector<std::size_t>& second,
                            const std::string& input) {
  for (const std::size_t c : second) {
    study.characters[c].unreadable =
        discrete_reason(data.columns[c]) +
        ", so the column is discrete; its earlier cells were kept as numbers only, and " + input +
        " cannot be read again for their texts: give the table as a file";
  }
}

}  // namespace

Study read_table_tuned(DataInput& input, const TableOptions& options, const ScanTuning& tuning) {
  Layout layout = detect_layout(input);
  for (const std::string& token : options.missing) layout.missing.emplace_back(trim_blanks(token));
  Study study;
  TableData data(options);
  {
    FirstReading first(data, study);
    TableScanner scanner(input, layout, tuning);
    scanner.run(first);
  }
  data.spellings.release();
  const std::vector<std::size_t> second = fill_characters(data, study);
  if (second.empty()) return study;

  if (!input.rewind()) {
    without_second_reading(data, study, second, input.name());
    return study;
  }
  for (const std::size_t c : second) data.columns[c].ids = Ids::wide;
  SecondReading again(data, study);
  TableScanner scanner(input, layout, tuning);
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
  table::ScanTuning tuning;
  tuning.jobs = options.jobs > 0
                    ? options.jobs
                    : static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  table::Utf8Source text(input, options.encoding);
  DataInput utf8(text, input.name());
  return table::read_table_tuned(utf8, options, tuning);
}

}  // namespace taxweight::datafile
