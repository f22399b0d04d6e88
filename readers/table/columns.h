// The columns a table's options choose from its header: the species column
// and the characters weighed, with the kind the options give each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readers/table/split.h"
#include "readers/table/table_options.h"
#include "study/study.h"

namespace taxweight::datafile::table {

// The column `choice` names among the header cells `names`: the first cell
// equal to it (both trimmed of blanks), else, when it is a whole number from
// 1 up, that column. Throws DataFileError on `line` when there is none.
std::size_t find_column(const std::vector<std::string>& names, const std::string& choice,
                        std::int64_t line);

// What the options and the header choose.
struct ColumnChoice {
  std::size_t species = 0;
  // No --species, and the first column is not the species column: its
  // header names none, and another's does (`species`, `taxon`, `taxa`,
  // `scientificName`, `OTU`). The first column must then identify the rows
  // (a catalogue number), unless it is the genus.
  bool species_from_header = false;
  // A `genus` column beside a species column whose header names a taxon,
  // not left out by --skip: it completes the species' epithets.
  std::optional<std::size_t> genus;
  std::vector<std::uint32_t> characters;  // the columns weighed, in file order
  // Of each character: the kind the options give it, if any, and whether
  // the options name it (--only, --discrete, --continuous), which keeps it a
  // character whatever its cells look like.
  std::vector<std::optional<CharacterKind>> kinds;
  std::vector<char> named;
};

// The columns `options` choose: every column but the species column, in
// file order, or only those named by `options.only`, less those named by
// `options.skip`. Without --species the first column names the species,
// unless `header_may_name_species` and the header says otherwise (above).
// Throws DataFileError on `line` for a choice that names no column, for
// the species column among `only` or a per-column kind, for a column named
// both discrete and continuous or given a kind but not weighed, and when no
// character is left.
ColumnChoice choose_columns(const std::vector<std::string>& names, const TableOptions& options,
                            std::int64_t line, bool header_may_name_species);

}  // namespace taxweight::datafile::table
