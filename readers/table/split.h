// The rows of a table as the reader takes them, whichever way they were
// split: a batch of rows, each with the header's number of cells and the
// value of each character cell; the one rule that says whether a row is
// kept, skipped as blank, or a fault; and the splitter of lines without
// quotes, which needs no CSV parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace taxweight::datafile::table {

// How a table's rows are read once its header is known: the delimiter, the
// decimal comma, the tokens of missing data beyond "", "?" and "NA", the
// header's number of fields, the field of the species names (and its header
// cell, for messages) and the fields weighed, in file order.
struct RowLayout {
  char delimiter = ',';
  bool decimal_comma = false;
  std::vector<std::string> missing;
  std::size_t columns = 0;
  std::size_t species = 0;
  std::string species_name;
  std::vector<std::uint32_t> characters;
};

// A fault found in a row: its line and what it is.
struct RowFault {
  std::int64_t line = 0;
  std::string what;
};

// Rows in file order. Each row keeps 1 + characters cells, trimmed of
// blanks: its species cell, then its character cells in the layout's order;
// and one value per character (cell_value). Lines are those of the piece of
// the file the batch was split from, from 0, until the scanner makes them
// the file's. A fault ends the batch: its rows before it are kept.
struct RowBatch {
  std::vector<std::string_view> cells;
  std::vector<float> values;
  std::vector<std::int64_t> lines;  // of each row
  // The line of each kept cell, for a row whose cells lie on several lines
  // (a quoted line break); empty when every cell is on its row's line.
  std::vector<std::int64_t> cell_lines;
  std::int64_t line_ends = 0;  // in the piece: the line after it is line_ends
  std::size_t bytes = 0;       // of the piece; 0 for a row of libcsv
  std::optional<RowFault> fault;
  // The values again, a character's rows after each other, when the batch
  // is filled in a column at a time on several threads (by_columns): then
  // each column reads its values from one stretch of memory.
  std::vector<float> column_values;

  std::size_t rows() const { return lines.size(); }
  void clear();
  // Fills column_values from values.
  void by_columns();
  // Character c's values, row after row: where the first row's is, and
  // the distance from one row's to the next.
  std::pair<const float*, std::size_t> character_values(std::size_t c) const;
};

// What a row is, from what its cells showed: `found` fields, whether any
// of them is not empty, and whether the species cell came and was empty. A
// row whose cells are all empty is blank, and skipped (spreadsheets export
// empty rows as ",,,"). Else a row whose species cell is empty is a fault,
// and so is one with another number of fields than the header. A fault
// leaves its text in `fault`.
enum class RowKind { keep, blank, fault };
RowKind judge_row(std::size_t found, bool any_text, bool species_empty, const RowLayout& layout,
                  std::string& fault);

// The message of a row whose species cell is empty while another is not.
std::string no_species_fault(const RowLayout& layout);

// A kept row given whole (layout.columns cells, trimmed, each on the line in
// `cell_lines`), appended to the batch.
void add_row(const std::string_view* cells, const std::int64_t* cell_lines, std::int64_t line,
             const RowLayout& layout, RowBatch& batch);

// Splits the lines of `text` into `batch`, as libcsv would split them: on
// the delimiter, each cell trimmed of spaces and tabs. `text` holds whole
// lines only, each ended by LF, CR LF or a lone CR (the last may have no
// end, at the end of the file), and none holds a quote or a NUL byte. A cell
// that is a plain decimal (console/plain_decimal.h) is read as it is found.
// Stops at the first fault.
void split_lines(std::string_view text, const RowLayout& layout, RowBatch& batch);

}  // namespace taxweight::datafile::table
