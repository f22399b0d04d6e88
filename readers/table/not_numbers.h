// The note on a discrete column most of whose cells are numbers.
#pragma once

#include <string>

#include "readers/table/table_data.h"

namespace taxweight::datafile::table {

// Which cells are not numbers: the first, with its line, and up to two more
// distinct texts (and how many others). When some species has two rows, so
// that the column would be measurements without those cells, the note says
// how to read them as missing data: --missing with the texts, when they can
// be listed, or --continuous with the column, as a shell takes the words.
std::string not_numbers_note(const Column& column, const TableData& data);

}  // namespace taxweight::datafile::table
