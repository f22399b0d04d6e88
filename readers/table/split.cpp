// Rows from lines without quotes, in one pass over each cell: a cell of the
// characters that is a plain decimal ending at the delimiter is read as its
// bytes are found; any other cell is found with memchr, trimmed and read by
// cell_value.
// Tested in tests/readers/table_reader_test.cpp.
#include "readers/table/split.h"

#include <cstring>
#include <limits>

#include "readers/table/cells.h"
#include "text/name_text.h"
#include "text/plain_decimal.h"

namespace taxweight::datafile::table {

void RowBatch::clear() {
  cells.clear();
  values.clear();
  lines.clear();
  cell_lines.clear();
  line_ends = 0;
  fault.reset();
  column_values.clear();
}

void RowBatch::by_columns() {
  const std::size_t n = rows();
  const std::size_t characters = n == 0 ? 0 : values.size() / n;
  column_values.resize(values.size());
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < characters; ++c)
      column_values[c * n + r] = values[r * characters + c];
  }
}

std::pair<const float*, std::size_t> RowBatch::character_values(std::size_t c) const {
  const std::size_t n = rows();
  if (!column_values.empty()) return {column_values.data() + c * n, 1};
  return {values.data() + c, n == 0 ? 0 : values.size() / n};
}

std::string no_species_fault(const RowLayout& layout) {
  if (layout.species == 0) return "a row without a species name: its first cell is empty";
  return "a row without a species name: its cell in the column " +
         text::quoted_text(layout.species_name) + " is empty";
}

RowKind judge_row(std::size_t found, bool any_text, bool species_empty, const RowLayout& layout,
                  std::string& fault) {
  if (!any_text) return RowKind::blank;
  if (species_empty) {
    fault = no_species_fault(layout);
    return RowKind::fault;
  }
  if (found != layout.columns) {
    fault = std::to_string(found) + (found == 1 ? " field" : " fields") + " where the header has " +
            std::to_string(layout.columns);
    return RowKind::fault;
  }
  return RowKind::keep;
}

void add_row(const std::string_view* cells, const std::int64_t* cell_lines, std::int64_t line,
             const RowLayout& layout, RowBatch& batch) {
  batch.lines.push_back(line);
  batch.cells.push_back(cells[layout.species]);
  batch.cell_lines.push_back(cell_lines[layout.species]);
  for (const std::uint32_t field : layout.characters) {
    batch.cells.push_back(cells[field]);
    batch.cell_lines.push_back(cell_lines[field]);
    batch.values.push_back(cell_value(cells[field], layout.decimal_comma, layout.missing));
  }
}

namespace {

// The end of the line that starts at `p`: its first LF, or CR when `cr`.
const char* line_end(const char* p, const char* end, bool cr) {
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  const char* stop = lf != nullptr ? static_cast<const char*>(lf) : end;
  if (cr) {
    if (const void* r = std::memchr(p, '\r', static_cast<std::size_t>(stop - p)); r != nullptr)
      stop = static_cast<const char*>(r);
  }
  return stop;
}

// The next delimiter in [p, end), or end.
const char* field_end(const char* p, const char* end, char delimiter) {
  const void* d = std::memchr(p, delimiter, static_cast<std::size_t>(end - p));
  return d != nullptr ? static_cast<const char*>(d) : end;
}

// A character's cell at `p`, stored with its value; returns its end. A plain
// decimal ending at the delimiter is read as it is found.
const char* character_cell(const char* p, const char* end, const RowLayout& layout,
                           std::string_view& cell, float& value) {
  const char* const number =
      text::read_plain_decimal(p, end, value, layout.decimal_comma ? ',' : '.');
  if (number != nullptr && (number == end || *number == layout.delimiter)) {  // the common cell
    cell = std::string_view(p, static_cast<std::size_t>(number - p));
    if (!layout.missing.empty()) value = plain_cell_value(cell, value, layout.missing);
    return number;
  }
  const char* const stop = field_end(p, end, layout.delimiter);
  cell = trim_blanks(std::string_view(p, static_cast<std::size_t>(stop - p)));
  value = cell_value(cell, layout.decimal_comma, layout.missing);
  return stop;
}

// Splits one line into the batch; false when it is a fault.
bool split_line(const char* p, const char* const end, std::int64_t line, const RowLayout& layout,
                RowBatch& batch) {
  constexpr std::uint32_t kNoMore = std::numeric_limits<std::uint32_t>::max();
  const std::size_t characters = layout.characters.size();
  const std::size_t cells_at = batch.cells.size();
  const std::size_t values_at = batch.values.size();
  batch.cells.resize(cells_at + 1 + characters);
  batch.values.resize(values_at + characters);
  std::string_view* const cells = batch.cells.data() + cells_at;
  float* const values = batch.values.data() + values_at;
  std::size_t found = 0;
  std::size_t c = 0;  // the next character
  std::uint32_t next = characters > 0 ? layout.characters[0] : kNoMore;
  bool any_text = false;
  bool species_empty = false;
  for (;;) {
    const char* stop = nullptr;
    if (found == next) {
      stop = character_cell(p, end, layout, cells[1 + c], values[c]);
      any_text = any_text || !cells[1 + c].empty();
      next = ++c < characters ? layout.characters[c] : kNoMore;
    } else {
      stop = field_end(p, end, layout.delimiter);
      const std::string_view cell =
          trim_blanks(std::string_view(p, static_cast<std::size_t>(stop - p)));
      any_text = any_text || !cell.empty();
      if (found == layout.species) {
        cells[0] = cell;
        species_empty = cell.empty();
      }
    }
    ++found;
    if (stop == end) break;
    p = stop + 1;
  }
  std::string fault;
  const RowKind kind = judge_row(found, any_text, species_empty, layout, fault);
  if (kind == RowKind::keep) {
    batch.lines.push_back(line);
    return true;
  }
  batch.cells.resize(cells_at);
  batch.values.resize(values_at);
  if (kind == RowKind::blank) return true;
  batch.fault = RowFault{line, std::move(fault)};
  return false;
}

}  // namespace

void split_lines(std::string_view text, const RowLayout& layout, RowBatch& batch) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool cr = std::memchr(p, '\r', text.size()) != nullptr;
  std::int64_t line = 0;
  while (p != end) {
    const char* const stop = line_end(p, end, cr);
    if (!split_line(p, stop, line, layout, batch)) return;
    p = stop;
    if (p == end) break;  // the last line of the file, without a line end
    if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
    ++p;
    ++line;
  }
  batch.line_ends = line;
}

}  // namespace taxweight::datafile::table
