// The discrete characters of a NEXUS file, read with the NEXUS Class Library.
#pragma once

#include <string_view>

#include "readers/nexus/cell_transfer.h"
#include "study/study.h"

namespace taxweight::datafile {

// The study of the NEXUS text `content`: the taxa, and the characters of the
// first DATA or CHARACTERS block in the file that can be weighed (one with a
// MATRIX that is not CONTINUOUS), with the taxa of the TAXA block it links
// to (or its own). STANDARD characters are weighed by their
// states; DNA, RNA, NUCLEOTIDE and PROTEIN ones by their symbols, each base
// or amino acid a state; DATATYPE=MIXED part by part, its CONTINUOUS
// characters unreadable. Cells without a state keep their kind: missing,
// the gap, polymorphic ( ), uncertain { } (ambiguity codes of several bases
// among them). ELIMINATEd characters are marked. With several character
// blocks a note says which one is weighed; a CONTINUOUS block is listed with
// a warning, and a block without a MATRIX, or one that NCL or the survey
// cannot read and the block weighed does not need, is skipped with one.
// The dialects of the common programs that NCL is stricter with are read,
// a warning each in Study::warnings (nexus_dialects.h).
// Throws DataFileError with the line of the fault for a file that cannot be
// used, saying how to mend it where it can: not NEXUS, a syntax error, a
// state that is not declared, no character block, dimensions the file is
// too short to hold, only CONTINUOUS blocks (one value a taxon cannot be
// weighed by the continuous method, which needs the specimens: the message
// points to the specimen table), or one of the few constructs that NCL
// cannot read safely (the message names it). A failed internal check of
// NCL's is such an error too, never the end of the program.
Study read_nexus(std::string_view content);

// The same, with the cells taken out of NCL's blocks as `transfer` says.
Study read_nexus(std::string_view content, CellTransfer transfer);

}  // namespace taxweight::datafile
