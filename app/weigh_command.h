// taxweight weigh FILE: the data file opened, the run of datafile/, and its
// outputs put where the command line asked.
#pragma once

#include <string>

#include "console/byte_stream.h"
#include "datafile/weigh_request.h"

namespace taxweight::app {

// The weigh command as the command line gives it: the run's request, and
// the files the command reads and writes.
struct WeighCommand {
  std::string file;          // the data file; "-" for standard input
  std::string answers_path;  // --answers
  std::string plot_path;     // --plot
  datafile::WeighRequest request;
};

// Runs the command: the table on `out`, the files beside it, one line on
// `err` for a file that cannot be used, and the warnings. Returns the exit
// status: 0 when the file was read and the table written, 1 when some
// character was not weighed, 2 when the file cannot be used or an output
// cannot be written (then nothing is written on `out`).
int run_weigh_command(const WeighCommand& command, console::ByteSink& out, console::ByteSink& err);

}  // namespace taxweight::app
