// Rows from lines without quotes, in one pass over the bytes: a cell of the
// characters that is a plain decimal ending at the delimiter or the line's
// end is read as its bytes are found; any other cell ends at the first
// delimiter, LF or CR (sought 16 bytes at a time), which tells the line's
// end too. It is then trimmed and read by cell_value.
// Tested in tests/readers/table_reader_test.cpp.
#include "readers/table/split.h"

#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  bytes = 0;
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

// The first delimiter, LF or CR in [p, end), or end: where a cell ends, and
// with it, when it is no delimiter, its line. Sixteen bytes at a time.
const char* cell_end(const char* p, const char* const end, char delimiter) {
#if defined(__SSE2__)
  const __m128i delimiters = _mm_set1_epi8(delimiter);
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, delimiters),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return p + std::countr_zero(mask);
  }
#endif
  for (; p != end; ++p) {
    if (*p == delimiter || *p == '\n' || *p == '\r') return p;
  }
  return end;
}

// A character's cell at `p`, stored with its value; returns its end (a
// delimiter, LF or CR, or end). A plain decimal that ends the cell is read
// as it is found.
const char* character_cell(const char* p, const char* end, const RowLayout& layout,
                           std::string_view& cell, float& value) {
  const char* const number =
      text::read_plain_decimal(p, end, value, layout.decimal_comma ? ',' : '.');
  if (number != nullptr &&
      (number == end || *number == layout.delimiter || *number == '\n' || *number == '\r')) {
    cell = std::string_view(p, static_cast<std::size_t>(number - p));  // the common cell
    if (!layout.missing.empty()) value = plain_cell_value(cell, value, layout.missing);
    return number;
  }
  const char* const stop = cell_end(p, end, layout.delimiter);
  cell = trim_blanks(std::string_view(p, static_cast<std::size_t>(stop - p)));
  value = cell_value(cell, layout.decimal_comma, layout.missing);
  return stop;
}

// Splits the line that begins at `p` into the batch, its cells and its end
// found in the same pass; returns where it ends (its LF or CR, or end), or
// nullptr when it is a fault.
const char* split_line(const char* p, const char* const end, std::int64_t line,
                       const RowLayout& layout, RowBatch& batch) {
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
  const char* stop = nullptr;
  for (;;) {
    if (found == next) {
      stop = character_cell(p, end, layout, cells[1 + c], values[c]);
      any_text = any_text || !cells[1 + c].empty();
      next = ++c < characters ? layout.characters[c] : kNoMore;
    } else {
      stop = cell_end(p, end, layout.delimiter);
      const std::string_view cell =
          trim_blanks(std::string_view(p, static_cast<std::size_t>(stop - p)));
      any_text = any_text || !cell.empty();
      if (found == layout.species) {
        cells[0] = cell;
        species_empty = cell.empty();
      }
    }
    ++found;
    if (stop == end || *stop != layout.delimiter) break;
    p = stop + 1;
  }
  if (any_text && !species_empty &&
      found == layout.columns) {  // the common row, as judge_row keeps it
    batch.lines.push_back(line);
    return stop;
  }
  std::string fault;
  const RowKind kind = judge_row(found, any_text, species_empty, layout, fault);
  if (kind == RowKind::keep) {
    batch.lines.push_back(line);
    return stop;
  }
  batch.cells.resize(cells_at);
  batch.values.resize(values_at);
  if (kind == RowKind::blank) return stop;
  batch.fault = RowFault{line, std::move(fault)};
  return nullptr;
}

// The common line of a table of one character, the species in the first
// column: a species cell that is not empty, the delimiter, and a plain
// decimal that ends the line. Kept as split_line keeps it (the same cells,
// the same value); returns where the line ends, or nullptr, keeping
// nothing, for any other line.
const char* split_pair(const char* p, const char* const end, std::int64_t line,
                       const RowLayout& layout, RowBatch& batch) {
  const char* const stop = cell_end(p, end, layout.delimiter);
  if (stop == end || *stop != layout.delimiter) return nullptr;
  const std::string_view species =
      trim_blanks(std::string_view(p, static_cast<std::size_t>(stop - p)));
  float value = 0.0f;
  const char* const number =
      text::read_plain_decimal(stop + 1, end, value, layout.decimal_comma ? ',' : '.');
  if (species.empty() || number == nullptr ||
      (number != end && *number != '\n' && *number != '\r')) {
    return nullptr;
  }
  batch.cells.push_back(species);
  batch.cells.emplace_back(stop + 1, static_cast<std::size_t>(number - (stop + 1)));
  batch.values.push_back(value);
  batch.lines.push_back(line);
  return number;
}

}  // namespace

void split_lines(std::string_view text, const RowLayout& layout, RowBatch& batch) {
  const char* p = text.data();
  const char* const end = p + text.size();
  batch.bytes = text.size();
  // A species and one character, no token of missing data beyond the
  // usual: most lines are split_pair's.
  const bool pairs = layout.columns == 2 && layout.species == 0 && layout.characters.size() == 1 &&
                     layout.characters[0] == 1 && layout.missing.empty();
  std::int64_t line = 0;
  while (p != end) {
    const char* const pair = pairs ? split_pair(p, end, line, layout, batch) : nullptr;
    p = pair != nullptr ? pair : split_line(p, end, line, layout, batch);
    if (p == nullptr) return;
    if (p == end) break;  // the last line of the file, without a line end
    if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
    ++p;
    ++line;
  }
  batch.line_ends = line;
}

}  // namespace taxweight::datafile::table
