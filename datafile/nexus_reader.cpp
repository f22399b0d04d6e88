// NEXUS matrices through the NEXUS Class Library.
#include "datafile/nexus_reader.h"

#include "datafile/data_file_error.h"

namespace taxweight::datafile {

Study read_nexus(std::string_view /*content*/) { throw DataFileError(1, "NEXUS is not read yet"); }

}  // namespace taxweight::datafile
