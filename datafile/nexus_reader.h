// The discrete characters of a NEXUS file, read with the NEXUS Class Library.
#pragma once

#include <string_view>

#include "datafile/study.h"

namespace taxweight::datafile {

// The study of the NEXUS text `content`: the taxa, and the discrete
// characters of the first DATA or CHARACTERS block in the file, with the
// taxa of the TAXA block it links to (or its own). STANDARD characters are
// weighed by their states; DNA, RNA, NUCLEOTIDE and PROTEIN ones by their
// symbols, each base or amino acid a state (ambiguity codes leave the species
// out). With several character blocks a note says that only the first is
// weighed.
// Throws DataFileError with the line of the fault for a file that cannot be
// used: not NEXUS, a syntax error, no character block, dimensions the file
// is too short to hold, a CONTINUOUS first block (one value a taxon cannot
// be weighed by the continuous method, which needs the specimens: the
// message points to the specimen table), or one of the few constructs that
// NCL cannot read safely (the message names it).
Study read_nexus(std::string_view content);

}  // namespace taxweight::datafile
