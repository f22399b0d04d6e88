// What one run of taxweight weigh is asked for: a plain record, filled and
// checked by the command line (app/), read by the run (weigh_run.h).
#pragma once

#include <optional>
#include <string>

#include "datafile/table_reader.h"
#include "datafile/weigh.h"

namespace taxweight::datafile {

enum class OutputFormat { text, csv, json, nexus };
enum class RowOrder { file, weight };  // weight: by WD, highest first
enum class WeightChoice { wd, wa };

// How the writers lay a weighed study out.
struct WriteOptions {
  RowOrder order = RowOrder::file;          // the rows of the text table and chart (--sort)
  bool pairs = false;                       // means, letters and differing pairs (--pairs)
  WeightChoice weights = WeightChoice::wd;  // the weights of a WTSET (--weights)
  std::string source = "standard input";    // the data file, as the outputs name it
  std::string title;                        // of the picture (--title); else the file's name
  bool wide = false;           // the text table keeps long character labels whole (--wide)
  bool decimal_comma = false;  // CSV with ';' between fields and decimal commas (--decimal-comma)
  bool terminal = false;       // the text goes to a terminal: control characters escaped
};

struct WeighRequest {
  std::string source = "standard input";  // the data file as messages show it
  OutputFormat format = OutputFormat::text;
  WriteOptions write;
  TableOptions table;     // how a specimen table is read (--continuous, --discrete, ...)
  WeighOptions weighing;  // q, alpha
  bool answers = false;   // also the dialogue's answers for the same data (--answers)
  bool plot = false;      // also the picture (--plot)
};

}  // namespace taxweight::datafile
