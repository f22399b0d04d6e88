// A table of species and characters, as a spreadsheet exports it: CSV or
// TSV, read with libcsv.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafile/byte_source.h"
#include "datafile/study.h"

namespace taxweight::datafile {

struct TableOptions {
  // Every column of this kind, when set; else each column's kind is told
  // from its cells.
  std::optional<CharacterKind> forced_kind;
  // The column that names the species: its header or its number from 1;
  // empty for the first column (--species).
  std::string species_column{};
  // Columns that are not characters (--skip), or the only columns that are
  // (--only), by header or number.
  std::vector<std::string> skip{};
  std::vector<std::string> only{};
  // Threads that may read at once (--jobs).
  int jobs = 1;
};

// The study of the table on `input`: a header row, then one row per specimen
// (or per species); the first column names the species, every other column
// is a character named by its header cell ("column N" when that is empty).
// Species come in order of first appearance, each species' rows in file
// order.
//
// The delimiter, ',', ';' or tab, is the one the header line holds most
// often outside quotes (ties: tab, then ';', then ','). Quoting as RFC 4180
// has it; a UTF-8 byte-order mark, CR LF or lone CR line ends, blank lines
// and rows of empty cells are accepted. Cells are trimmed of spaces and
// tabs, quoted or not; names are bytes, passed through as they are.
//
// An empty cell, "?" or "NA" is missing data in a column of either kind. A
// measurement is an optional sign, digits with one optional decimal mark
// ('.', or also ',' when the delimiter is ';') and an optional exponent,
// read as the nearest float; no infinity, NaN or value beyond the float
// range. A column is continuous when every cell that is not missing is a
// measurement and some species has two rows or more; else it is discrete,
// each distinct text a state, and a species whose rows disagree is left out
// of it, with a note. `options.forced_kind` sets every column's kind; a
// forced-continuous column with a cell that is not a measurement is
// unreadable, with that cell and its line.
//
// Reads the input once in blocks, and a second time (DataInput::rewind) only
// for a column of measurements that turns discrete after its texts were
// dropped to save memory (more than 255 distinct texts, in a table where
// some species has two rows, then a cell that is not a measurement); where
// the input cannot be read again, that character is unreadable, with the
// reason.
//
// Throws DataFileError with the line of the fault for a table that cannot be
// used: an empty file, no header, a header with the species column only, a
// header and no rows, a row with another number of fields than the header
// or without a species name, a misplaced or unclosed quote, a NUL byte,
// UTF-16 text, a field over 1 MiB, a line of the file or a header over 16
// MiB, or more than 65,536 columns.
Study read_table(DataInput& input, const TableOptions& options);

}  // namespace taxweight::datafile
