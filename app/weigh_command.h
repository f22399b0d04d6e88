// taxweight weigh FILE: the data file opened, the run of datafile/, and its
// outputs put where the command line asked.
#pragma once

#include <set>
#include <string>

#include "app/messages.h"
#include "datafile/weigh_request.h"

namespace taxweight::app {

// The weigh command as the command line gives it: the run's request, and
// the files the command reads and writes.
struct WeighCommand {
  std::string file;             // the data file; "-" for standard input
  std::string output_path;      // -o, --output: the table; empty or "-" for standard output
  std::string answers_path;     // --answers; "-" for standard output
  std::string plot_path;        // --plot; "-" for standard output
  bool strict = false;          // --strict: status 1 when some character was not weighed
  std::set<std::string> given;  // the options given, by their long names ("--q")
  datafile::WeighRequest request;

  bool has(const std::string& option) const { return given.contains(option); }
};

// Runs the command: the table on standard output (or -o), the files beside
// it, one line on standard error for a file that cannot be used, then the
// warnings. Returns the exit status: 0 when the file was read and every
// output written, 1 with --strict when some character was not weighed, 2
// when the file or the command line cannot be used or an output cannot be
// written (then no file is changed and nothing is written on standard
// output).
int run_weigh_command(const WeighCommand& command, const Streams& streams);

}  // namespace taxweight::app
