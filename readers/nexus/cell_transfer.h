// How the cells of the block weighed leave NCL's blocks for the study.
// Tested in tests/readers/nexus_reader_test.cpp.
#pragma once

namespace taxweight::datafile {

// `by_tiles` (read_nexus's way) moves them out a tile of taxa and characters
// at a time and frees NCL's rows as it goes, wherever each cell fits a byte;
// `by_rows` reads NCL's rows for each character in turn, NCL's matrix kept
// whole until the study is made. Both give the same study.
enum class CellTransfer { by_tiles, by_rows };

}  // namespace taxweight::datafile
