// A table of species and characters, as a spreadsheet exports it: CSV or
// TSV, read with libcsv.
#pragma once

#include <optional>

#include "datafile/data_input.h"
#include "datafile/study.h"

namespace taxweight::datafile {

struct TableOptions {
  // Every column of this kind, when set; else each column's kind is told
  // from its cells.
  std::optional<CharacterKind> forced_kind;
};

// The study of the table on `input`: a header row, then one row per specimen
// (or per species); the first column names the species, every other column
// is a character. Throws DataFileError with the line of the fault for a
// table that cannot be used.
Study read_table(DataInput& input, const TableOptions& options);

}  // namespace taxweight::datafile
