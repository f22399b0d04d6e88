// The layout of a table as a whole, looked at before the kinds of its
// columns are chosen: a catalogue number in the first column and the
// species in a column whose header names a taxon, a genus column that
// completes epithets, columns that identify the specimens rather than
// describe them, and an empty column a spreadsheet leaves at the end. The
// header proposes (columns.h); the cells, once read, confirm, and what the
// reading makes of the table is said on standard error with the mend.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "readers/table/shape_plan.h"
#include "study/study.h"

namespace taxweight::datafile::table {

struct TableData;

// The first column, when a header's taxon column was taken over it and it
// repeats a value: the species column is then the first, as without the
// header's say, and the table must be read again so.
const TrackedColumn* doubtful_species(const TableData& data);

// The message of that doubt: as a warning when the table was read again
// with the first column as the species, or as the fault that refuses a
// table that cannot be read again, naming `input`.
std::string species_doubt(const std::vector<std::string>& names, std::size_t taxon,
                          const TrackedColumn& first, const std::string& input);

// What the cells confirm, once every row is read: the roles of the columns
// (identifiers, the genus, empty columns at the end) and the warnings that
// say so, with their mends.
void survey_shape(TableData& data, Study& study);

// The characters of the empty columns at the end, left out of the study.
void drop_ignored(TableData& data, Study& study);

}  // namespace taxweight::datafile::table
