// Specimen tables through libcsv.
#include "datafile/table_reader.h"

#include "datafile/data_file_error.h"

namespace taxweight::datafile {

Study read_table(DataInput& /*input*/, const TableOptions& /*options*/) {
  throw DataFileError(1, "tables are not read yet");
}

}  // namespace taxweight::datafile
