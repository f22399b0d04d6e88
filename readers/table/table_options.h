// The options of the specimen-table reader, as the command line gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/study.h"

namespace taxweight::datafile {

// How to read a table. A column is named by a header cell or by its number
// from 1: the header cell first, so that "3" is the column whose header cell
// is "3" when there is one, and the third column otherwise (cells and names
// compared trimmed of blanks, the first of equal header cells chosen).
struct TableOptions {
  // Every column of this kind, when set; else each column's kind is told
  // from its cells.
  std::optional<CharacterKind> forced_kind;
  // Columns of one kind whatever their cells, named as `skip` names them
  // (--discrete COLUMN,..., --continuous COLUMN,...): beside forced_kind,
  // which they override for the columns they name. Each must be a column
  // weighed, and none may be named in both.
  std::vector<std::string> discrete_columns;
  std::vector<std::string> continuous_columns;
  // The column of the species names; empty: the first column, or the column
  // whose header names a taxon when the first identifies the specimens.
  std::string species_column;
  // Columns not weighed. Naming the species column here changes nothing.
  std::vector<std::string> skip;
  // When not empty, the only columns weighed (less those in `skip`); the
  // species column cannot be one of them.
  std::vector<std::string> only;
  // Threads that split the lines and read their numbers, the caller's
  // included: 1, the caller alone; 0, one for each processor. The study is
  // the same for every number.
  std::int32_t jobs = 1;
  // Cells read as missing data besides "", "?" and "NA" (--missing), each
  // compared whole, trimmed of blanks, byte for byte.
  std::vector<std::string> missing;
  // The encoding of the table's bytes, as iconv names it ("windows-1252"),
  // converted to UTF-8 before they are read (--encoding); empty: UTF-8,
  // checked.
  std::string encoding;
};

}  // namespace taxweight::datafile
