// The discrete characters of a NEXUS file, read with the NEXUS Class Library.
#pragma once

#include <string_view>

#include "datafile/study.h"

namespace taxweight::datafile {

// The study of the NEXUS text `content`: the taxa, and the discrete
// characters of the first DATA or CHARACTERS block (DATATYPE=STANDARD).
// Throws DataFileError with the line of the fault for a file that cannot be
// used: a syntax error, no character block, a CONTINUOUS matrix (one value
// a taxon cannot be weighed by the continuous method, which needs the
// specimens: the message points to the specimen table).
Study read_nexus(std::string_view content);

}  // namespace taxweight::datafile
