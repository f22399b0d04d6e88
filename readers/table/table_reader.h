// A table of species and characters, as a spreadsheet exports it: CSV or
// TSV.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readers/table/table_options.h"
#include "study/byte_source.h"
#include "study/study.h"

namespace taxweight::datafile {

class WorkerPool;

// The study of the table on `input`: a header row, then one row per specimen
// (or per species). The species column names the species; every other
// column chosen is a character named by its header cell ("column N" when
// that is empty), in file order. Species come in order of first appearance,
// each species' rows in file order. The layout is surveyed first (shape.h):
// a header's taxon column over a first column of distinct values, a genus
// column that completes epithets, identifier columns (kept as characters
// that are not weighed), an empty last column without a header (left out);
// each said in a warning with its mend.
//
// The delimiter, ',', ';' or tab, is the one the header line holds most
// often outside quotes (ties: tab, then ';', then ','). Quoting as RFC 4180
// has it; a UTF-8 byte-order mark, CR LF or lone CR line ends, blank lines
// and rows of empty cells are accepted. Cells are trimmed of spaces and
// tabs, quoted or not; names are bytes, passed through as they are. Species
// names that differ only in Unicode normal form, letter case, blanks around
// them or between their words stay two species, with a warning naming both.
//
// An empty cell, "?" or "NA" is missing data in a column of either kind. A
// measurement is an optional sign, digits with one optional decimal mark
// ('.', or also ',' when the delimiter is ';' or tab) and an optional
// exponent, read as the nearest float; no infinity, NaN or value beyond the
// float range. A column is continuous when every cell that is not missing is
// a measurement and some species has two rows or more, unless its whole
// numbers are the same within each species (a coded character, discrete);
// with one row per species, a column of decimal measurements is not
// weighed, with the reason, and a warning says the test needs specimens;
// else it is discrete, each distinct text a state, and a species whose rows
// disagree has the state DiscreteData::kDisagree, with a note. A discrete column most of
// whose cells that are not missing are numbers has a note naming its first
// cell that is not one. `options.forced_kind` sets every column's kind, the
// per-column lists those of the columns they name; in a forced-continuous
// column a cell that is not a measurement is missing data, with a warning
// (one for each column, at its first such cell).
//
// Reads the input once in blocks, again from the start when the first
// column, taken for an identifier, repeats a value after all (or throws,
// naming --species, when the input cannot be read again), and a second time
// (DataInput::rewind) only for a column of measurements that turns discrete
// after its texts were dropped to save memory (more than 255 distinct texts,
// in a table where some species has two rows, then a cell that is not a
// measurement, or a coded character); where
// the input cannot be read again, that character is unreadable, with the
// reason.
//
// Throws DataFileError with the line of the fault for a table that cannot be
// used: an empty file, no header, a header with the species column only, a
// column chosen that the header does not have, no character left to weigh, a
// header and no rows, a row with another number of fields than the header
// or without a species name, a misplaced or unclosed quote, a NUL byte,
// UTF-16 text, a field over 1 MiB, a line of the file, a header or a row
// over 16 MiB, or more than 65,536 columns.
Study read_table(DataInput& input, const TableOptions& options);

// The same on the threads of `pool`, the run's, in place of options.jobs.
Study read_table(DataInput& input, const TableOptions& options, WorkerPool& pool);

}  // namespace taxweight::datafile
