// Rows from lines without quotes: split on the delimiter with memchr, the
// cells trimmed, each character cell's value read in the same pass.
#include "datafile/table_split.h"

#include <cstring>

#include "datafile/table_cells.h"

namespace taxweight::datafile::table {

// Splits quote-free text into rows of trimmed cells, reading character values on the way.
// split_lines walks the lines, split_line cuts each one straight into the batch, and judge_row
// decides whether the row stays, is dropped as blank or ends the work with a fault. Kept rows lie
// back to back in `cells`, `columns` views to a row; the views point into the text, which must
// outlive them.
void RowBatch::clear() {
  cells.clear();
  values.clear();
  lines.clear();
  cell_lines.clear();
  line_ends = 0;
  fault.reset();
  failure = nullptr;
}

std::string no_species_fault(const RowLayout& layout) {
  if (layout.species == 0) return "a row without a species name: its first cell is empty";
  return "a row without a species name: its cell in the column \"" + layout.species_name +
         "\" is empty";
}

// Blankness is judged first, so ",,," passes whatever its field count. `more_text` reports text in
// fields beyond the stored ones. With three columns, "a,b" gives "2 fields where the header has
// 3".
RowKind judge_row(const std::string_view* cells, std::size_t found, bool more_text,
                  const RowLayout& layout, std::string& fault) {
  const std::size_t stored = found < layout.columns ? found : layout.columns;
  bool any_text = more_text;
  for (std::size_t i = 0; i < stored && !any_text; ++i) any_text = !cells[i].empty();
  if (!any_text) return RowKind::blank;
  // A row too short to reach the species column falls through to the count check.
  if (layout.species < stored && cells[layout.species].empty()) {
    fault = no_species_fault(layout);
    return RowKind::fault;
  }
  if (found != layout.columns) {
    fault = std::to_string(found) + (found == 1 ? " field" : " fields") +
            " where the header has " + std::to_string(layout.columns);
    return RowKind::fault;
  }
  return RowKind::keep;
}

void add_values(const std::string_view* cells, const RowLayout& layout, RowBatch& batch) {
  for (const std::uint32_t field : layout.characters) {
    batch.values.push_back(cell_value(cells[field], layout.decimal_comma));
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

// Splits one line into the batch; false when it is a fault.
bool split_line(const char* p, const char* end, std::int64_t line, const RowLayout& layout,
                RowBatch& batch) {
  const std::size_t base = batch.cells.size();
  // Growing may move the storage, so `cells` is taken only afterwards. A row that is not kept is
  // undone by shrinking back to `base`.
  batch.cells.resize(base + layout.columns);
  std::string_view* const cells = batch.cells.data() + base;
  std::size_t found = 0;
  bool more_text = false;
  for (;;) {
    const void* d = std::memchr(p, layout.delimiter, static_cast<std::size_t>(end - p));
    const char* const stop = d != nullptr ? static_cast<const char*>(d) : end;
    const std::string_view cell =
        trim_blanks(std::string_view(p, static_cast<std::size_t>(stop - p)));
    if (found < layout.columns) {
      cells[found] = cell;
    } else if (!cell.empty()) {
      more_text = true;
    }
    ++found;
    if (d == nullptr) break;
    p = stop + 1;
  }
  if (found == 1 && cells[0].empty()) {  // blanks alone: libcsv makes no row of them
    batch.cells.resize(base);
    return true;
  }
  std::string fault;
  switch (judge_row(cells, found, more_text, layout, fault)) {
    case RowKind::keep:
      batch.lines.push_back(line);
      // Only kept rows get here, with exactly `columns` fields, so each index in
      // `layout.characters` meets a filled cell.
      add_values(cells, layout, batch);
      return true;
    case RowKind::blank: batch.cells.resize(base); return true;
    case RowKind::fault:
      batch.cells.resize(base);
      batch.fault = RowFault{line, std::move(fault)};
      return false;
  }
  return true;
}

}  // namespace

void split_lines(std::string_view text, const RowLayout& layout, RowBatch& batch) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool cr = std::memchr(p, '\r', text.size()) != nullptr;
  std::int64_t line = 0;
  while (p != end) {
    const char* const stop = line_end(p, end, cr);
    // Rows before the fault stay in the batch, but `line_ends` is not set.
    if (!split_line(p, stop, line, layout, batch)) return;
    p = stop;
    if (p == end) break;  // the last line of the file, without a line end
    // CR LF counts as one line end. Text cut between the two would count twice, as the LF would
    // open the next text as an empty line.
    if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
    ++p;
    ++line;
  }
  batch.line_ends = line;
}

}  // namespace taxweight::datafile::table
