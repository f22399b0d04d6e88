// Specimen tables: the readings of the rows into the columns of
// table_data.h, and the characters made of them at the end (table_fill.cpp).
// Tested in tests/readers/table_options_test.cpp, tests/readers/table_reader_test.cpp,
// tests/weigh/real_data_test.cpp.
#include "readers/table/table_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "pool/worker_pool.h"
#include "readers/table/cells.h"
#include "readers/table/columns.h"
#include "readers/table/encoding.h"
#include "readers/table/scan.h"
#include "readers/table/shape.h"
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

// The columns a reading takes from the header: those the options choose,
// and those the survey of the table's shape must see.
ShapePlan lay_out(const std::vector<std::string>& names, const TableData& data, std::int64_t line,
                  RowLayout& layout) {
  ShapePlan plan =
      plan_shape(names, choose_columns(names, data.options, line, data.header_may_name_species));
  layout.species = plan.choice.species;
  layout.species_name = names[layout.species];
  layout.characters = plan.fields;
  return plan;
}

class FirstReading final : public RowSink {
 public:
  // `size_hint`: the bytes of the table, when the input knows them.
  FirstReading(TableData& data, Study& study, bool shortcuts, std::uint64_t size_hint)
      : data_(data), study_(study), shortcuts_(shortcuts), size_hint_(size_hint) {}

  void header(std::vector<std::string> names, std::int64_t line, RowLayout& layout) override {
    data_.plan = lay_out(names, data_, line, layout);
    data_.names = std::move(names);
    data_.header_line = line;
    data_.layout = layout;
    const ColumnChoice& choice = data_.plan.choice;
    data_.columns.resize(choice.characters.size());
    for (std::size_t p = 0; p < data_.plan.fields.size(); ++p) {
      const std::int32_t c = data_.plan.column_at[p];
      if (c < 0) continue;
      Column& column = data_.columns[static_cast<std::size_t>(c)];
      column.field = data_.plan.fields[p];
      column.position = static_cast<std::uint32_t>(p);
      column.kind = choice.kinds[static_cast<std::size_t>(c)];
      if (column.kind == CharacterKind::discrete) {
        column.mode = Mode::texts;
        column.ids = Ids::wide;
      } else if (column.kind == CharacterKind::continuous) {
        column.ids = Ids::none;  // its texts are never states
      }
    }
  }

  // The species of every row, in file order; the columns are filled down
  // the batch later (fill_columns). The one thing a row's species tells
  // the columns, that some species has come twice, reaches each column at
  // that row.
  void rows(const RowBatch& batch) override {
    const std::size_t positions = data_.layout.characters.size();
    const std::size_t stride = positions + 1;
    const std::size_t rows = batch.rows();
    std::size_t repeat_row = data_.repeated ? 0 : rows;
    if (size_hint_ > 0 && batch.bytes > 0 && rows > 0) reserve(batch);
    const bool ahead = shortcuts_ && !data_.plan.genus_position;
    if (ahead) seek_ahead(batch);
    for (std::size_t r = 0; r < rows; ++r) {
      bool joined = false;
      const std::string_view name = row_species(data_, batch, r, name_, joined);
      if (joined) {
        if (data_.genus_joined == 0) data_.first_joined = name;
        ++data_.genus_joined;
      }
      if (ahead) {
        if (r + kAhead < rows && ahead_[r + kAhead] != kSame) {
          data_.species_index.prefetch(static_cast<std::uint32_t>(ahead_[r + kAhead]));
        }
        if (ahead_[r] == kSame) {  // the row before's species, as species() takes it
          data_.species_of_row.push_back(last_species_);
          data_.repeated = true;
        } else {
          species(name, batch.lines[r], r == 0 && last_is(name),
                  static_cast<std::uint32_t>(ahead_[r]));
        }
      } else if (shortcuts_ && last_is(name)) {
        species(name, batch.lines[r], true, 0);
      } else {
        species(name, batch.lines[r], false, TextIndex::hash_of(name));
      }
      if (data_.repeated && repeat_row == rows) repeat_row = r;
    }
    // The columns that the survey of the table's shape follows, in row order.
    for (TrackedColumn& tracked : data_.plan.tracked) {
      for (std::size_t r = 0; r < rows; ++r) {
        tracked.values.add(batch.cells[r * stride + 1 + tracked.position],
                           cell_line(batch, r, positions, tracked.position));
      }
    }
    pending_.push_back({&batch, repeat_row});
  }

  // Each column down the batches in file order, so that its cells come in
  // row order as the file has them, whichever thread fills it.
  void fill_columns(WorkerPool* pool) override {
    const auto fill = [this](std::size_t c) {
      for (const Pending& pending : pending_) fill_column(c, *pending.batch, pending.repeat_row);
    };
    if (pool != nullptr) {
      pool->run(data_.columns.size(), fill);
    } else {
      for (std::size_t c = 0; c < data_.columns.size(); ++c) fill(c);
    }
    pending_.clear();
  }

  // The spellings of the species, checked once every row is read when the
  // shortcuts are on (their warnings are the only ones of the reading, so
  // they come in the same order as when checked row by row).
  void check_spellings() {
    if (!shortcuts_) return;
    for (auto& [line, text] : data_.spellings.add_all(study_.species, species_lines_)) {
      study_.warnings.push_back({line, std::move(text)});
    }
  }

 private:
  // A batch whose species are taken and whose columns are not yet filled,
  // and its first row by which some species has come twice (its rows when
  // none).
  struct Pending {
    const RowBatch* batch;
    std::size_t repeat_row;
  };

  // Column `c`'s cells of one batch.
  void fill_column(std::size_t c, const RowBatch& batch, std::size_t repeat_row) {
    const std::size_t positions = data_.layout.characters.size();
    const std::size_t stride = positions + 1;
    Column& column = data_.columns[c];
    const std::size_t p = column.position;  // of the column among the fields read
    const auto [values, step] = batch.character_values(p);
    for (std::size_t r = 0; r < batch.rows(); ++r) {
      if (r == repeat_row) after_repeat(column);
      const float value = values[r * step];
      if (column.mode == Mode::measurements && column.ids == Ids::none && !std::isnan(value)) {
        column.values.push_back(value);  // the common cell
        ++column.measured;
        continue;
      }
      cell(column, value, batch.cells[r * stride + 1 + p], cell_line(batch, r, positions, p),
           r >= repeat_row);
    }
  }

  static constexpr std::size_t kAhead = 16;  // rows between a slot's prefetch and its probe
  static constexpr std::uint64_t kSame = 0;  // in ahead_: the row's name is the row before's

  // Room for the rows of the whole table, told from those of the first
  // piece split directly, and a tenth more, in the species of the rows and
  // the columns of measurements: so they are not copied as they double, and
  // room whose pages no value reaches costs no memory. None when it would
  // come to more than twice the table's bytes (a first piece unlike the
  // rest). The size is the input's word, which may be wrong (a file that
  // changes as it is read).
  void reserve(const RowBatch& batch) {
    const auto table = static_cast<double>(size_hint_);
    size_hint_ = 0;  // once
    const double rows =
        table * static_cast<double>(batch.rows()) / static_cast<double>(batch.bytes) * 1.1 + 64.0;
    std::size_t measured = 1;  // arrays of 4 bytes a row, the species' included
    for (const Column& column : data_.columns) measured += column.mode == Mode::measurements;
    if (rows * 4.0 * static_cast<double>(measured) > 2.0 * table) return;
    constexpr double kMostRows = 1 << 27;  // reserved: beyond them, the arrays double again
    const auto count = static_cast<std::size_t>(std::min(rows, kMostRows));
    try {
      data_.species_of_row.reserve(count);
      for (Column& column : data_.columns) {
        if (column.mode == Mode::measurements) column.values.reserve(count);
      }
    } catch (const std::bad_alloc&) {  // a size the input told wrong: the arrays grow as they go
    }
  }

  bool last_is(std::string_view name) const {
    return last_species_ >= 0 && name == study_.species[static_cast<std::size_t>(last_species_)];
  }

  // Each row's species cell against the row before's, and the hash of those
  // that differ, with a bit above it (so that none is kSame).
  void seek_ahead(const RowBatch& batch) {
    const std::size_t stride = data_.layout.characters.size() + 1;
    const std::size_t rows = batch.rows();
    ahead_.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::string_view name = batch.cells[r * stride];
      ahead_[r] = r > 0 && same_cell(name, batch.cells[(r - 1) * stride])
                      ? kSame
                      : (std::uint64_t{1} << 32) | TextIndex::hash_of(name);
    }
    for (std::size_t r = 0; r < rows && r < kAhead; ++r) {
      if (ahead_[r] != kSame) data_.species_index.prefetch(static_cast<std::uint32_t>(ahead_[r]));
    }
  }

  // The species of a row: the last row's when `same`, else sought in the
  // index by `hash` (TextIndex::hash_of(name)).
  void species(std::string_view name, std::int64_t line, bool same, std::uint32_t hash) {
    if (same) {
      data_.species_of_row.push_back(last_species_);  // the row's species is the last row's
      if (!data_.repeated) note_repeat();
      return;
    }
    const std::int32_t id = data_.species_id_hashed(study_, name, hash);
    if (static_cast<std::size_t>(id) == study_.species.size()) {
      study_.species.emplace_back(name);
      if (shortcuts_) {
        species_lines_.push_back(line);
      } else if (std::optional<std::string> warning =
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
    if (column.kind == CharacterKind::continuous) {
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
  bool shortcuts_;
  std::uint64_t size_hint_;  // until reserve()
  std::int32_t last_species_ = -1;
  std::vector<Pending> pending_;
  std::string name_;                         // a species named by genus and epithet
  std::vector<std::uint64_t> ahead_;         // of the batch's rows (seek_ahead)
  std::vector<std::int64_t> species_lines_;  // each species' first row, for check_spellings
};

// The second reading, for the columns whose texts were dropped: the same
// rows again, now keeping those columns' texts.
class SecondReading final : public RowSink {
 public:
  SecondReading(TableData& data, Study& study) : data_(data), study_(study) {}

  void header(std::vector<std::string> names, std::int64_t line, RowLayout& layout) override {
    if (names != data_.names) changed(line);
    lay_out(names, data_, line, layout);
  }
  void rows(const RowBatch& batch) override {
    const std::size_t stride = data_.layout.characters.size() + 1;
    for (std::size_t r = 0; r < batch.rows(); ++r) {
      const std::string_view* const cells = batch.cells.data() + r * stride;
      bool joined = false;
      const std::string_view name = row_species(data_, batch, r, name_, joined);
      if (row_ >= data_.species_of_row.size() ||
          data_.species_id(study_, name) != data_.species_of_row[row_]) {
        changed(batch.lines[r]);
      }
      for (Column& column : data_.columns) {
        if (column.mode != Mode::second_reading) continue;
        const std::string_view text = cells[1 + column.position];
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
  std::string name_;
};

// The columns that needed a second reading, on an input that cannot give it.
void without_second_reading(TableData& data, Study& study, const std::vector<std::size_t>& second,
                            const std::string& input) {
  for (const std::size_t c : second) {
    const Column& column = data.columns[c];
    const std::string why = column.role == Role::coded
                                ? "whole numbers the same within each species, so the column is "
                                  "a coded character"
                                : discrete_reason(column) + ", so the column is discrete";
    study.characters[c].unreadable = why + "; its earlier cells were kept as numbers only, and " +
                                     input +
                                     " cannot be read again for their texts: give the table as "
                                     "a file";
  }
}

// One reading of the whole table, and the survey of its shape; nothing when
// the first column turns out to name the species after all and the table
// must be read again for it. The characters are made on `threads` (none:
// on the caller's).
std::optional<Study> read_once(DataInput& input, const Layout& layout, TableData& data,
                               const ScanTuning& tuning, WorkerPool* threads) {
  Study study;
  {
    FirstReading first(data, study, tuning.name_shortcuts, input.size_hint());
    TableScanner scanner(input, layout, tuning);
    scanner.run(first);
    first.check_spellings();
  }
  data.spellings.release();
  if (const TrackedColumn* const doubt = doubtful_species(data)) {
    const std::size_t taxon = data.plan.choice.species;
    if (!input.rewind()) {
      throw DataFileError(data.header_line, species_doubt(data.names, taxon, *doubt, input.name()));
    }
    data.doubt = species_doubt(data.names, taxon, *doubt, "");
    return std::nullopt;
  }
  if (!data.doubt.empty()) study.warnings.push_back({data.header_line, data.doubt});
  survey_shape(data, study);
  const std::vector<std::size_t> second = fill_characters(data, study, threads);
  if (!second.empty()) {
    if (!input.rewind()) {
      without_second_reading(data, study, second, input.name());
    } else {
      for (const std::size_t c : second) data.columns[c].ids = Ids::wide;
      SecondReading again(data, study);
      TableScanner scanner(input, layout, tuning);
      scanner.run(again);
      again.check_end(scanner.row_line());
      for (const std::size_t c : second) {
        fill_discrete(study.characters[c], data.columns[c], data, study);
        data.columns[c].drop_texts();
      }
    }
  }
  drop_ignored(data, study);
  return study;
}

}  // namespace

Study read_table_tuned(DataInput& input, const TableOptions& options, const ScanTuning& given) {
  ScanTuning tuning = given;
  std::optional<WorkerPool> own_pool;  // of `jobs` threads, when none is given
  if (tuning.pool == nullptr && tuning.jobs > 1) {
    tuning.pool = &own_pool.emplace(static_cast<std::size_t>(tuning.jobs) - 1);
  }
  WorkerPool* const threads =
      tuning.pool != nullptr && tuning.pool->threads_wanted() > 1 ? tuning.pool : nullptr;
  Layout layout = detect_layout(input);
  for (const std::string& token : options.missing) layout.missing.emplace_back(trim_blanks(token));
  std::string doubt;
  for (;;) {
    TableData data(options);
    data.header_may_name_species = doubt.empty();
    data.doubt = doubt;
    if (std::optional<Study> study = read_once(input, layout, data, tuning, threads)) {
      return std::move(*study);
    }
    doubt = data.doubt;
  }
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

Study read_table(DataInput& input, const TableOptions& options, WorkerPool& pool) {
  table::ScanTuning tuning;
  tuning.pool = &pool;
  table::Utf8Source text(input, options.encoding);
  DataInput utf8(text, input.name());
  return table::read_table_tuned(utf8, options, tuning);
}

}  // namespace taxweight::datafile
