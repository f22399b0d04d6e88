// What one run of taxweight weigh is asked for: a plain record, filled and
// checked by the command line (app/), read by the run (weigh_run.h).
#pragma once

#include <optional>
#include <string>

#include "readers/table/table_options.h"
#include "weigh/weigh.h"
#include "writers/write_options.h"

namespace taxweight::datafile {

struct WeighRequest {
  std::string source = "standard input";  // the data file as messages show it
  OutputFormat format = OutputFormat::text;
  WriteOptions write;
  TableOptions table;        // how a specimen table is read (--continuous, --discrete, ...)
  WeighOptions weighing;     // q, alpha
  bool answers = false;      // also the dialogue's answers for the same data (--answers)
  bool plot = false;         // also the picture (--plot)
  bool pairs_csv = false;    // also every pair of species as CSV (--pairs-csv)
  bool species_csv = false;  // also every species' summary as CSV (--species-csv)
};

}  // namespace taxweight::datafile
