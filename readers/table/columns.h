// The columns a table's options choose from its header: the species column
// and the characters weighed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/table/split.h"
#include "readers/table/table_options.h"

namespace taxweight::datafile::table {

// The column `choice` names among the header cells `names`: the first cell
// equal to it (both trimmed of blanks), else, when it is a whole number from
// 1 up, that column. Throws DataFileError on `line` when there is none.
std::size_t find_column(const std::vector<std::string>& names, const std::string& choice,
                        std::int64_t line);

// Fills in the layout's species field and characters from `options`: every
// column but the species column, in file order, or only those named by
// `options.only`, less those named by `options.skip`. Throws DataFileError
// on `line` for a choice that names no column, for the species column among
// `only`, and when no character is left.
void choose_columns(const std::vector<std::string>& names, const TableOptions& options,
                    std::int64_t line, RowLayout& layout);

}  // namespace taxweight::datafile::table
