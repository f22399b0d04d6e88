// taxweight weigh FILE: every character of a data file weighed into one
// table, with the options of the command line.
#pragma once

#include <optional>
#include <string>

#include "console/byte_stream.h"
#include "datafile/exports.h"
#include "datafile/study.h"
#include "datafile/weigh.h"

namespace CLI {
class App;
}

namespace taxweight::datafile {

enum class OutputFormat { text, csv, json, nexus };

struct WeighRequest {
  std::string file;  // "-" for standard input
  OutputFormat format = OutputFormat::text;
  RowOrder order = RowOrder::file;
  std::optional<CharacterKind> kind;  // --continuous or --discrete
  WeighOptions weighing;
  WeightChoice weights = WeightChoice::wd;
  std::string answers_path;  // --answers
  std::string plot_path;     // --plot
  bool pairs = false;        // --pairs
};

// The options and the FILE argument of the weigh command, on `command`.
void add_weigh_options(CLI::App& command, WeighRequest& request);

// Weighs the file: the table on `out`, one line on `err` for a file that
// cannot be used or a warning. Returns the exit status: 0 when every
// character was weighed, 1 when some were not, 2 when the file cannot be
// used (then nothing is written on `out`).
int run_weigh(const WeighRequest& request, console::ByteSink& out, console::ByteSink& err);

}  // namespace taxweight::datafile
