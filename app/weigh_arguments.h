// The weigh command as a record: what the command line fills and checks,
// and the run reads.
#pragma once

#include <set>
#include <string>

#include "run/weigh_request.h"

namespace taxweight::app {

// The weigh command as the command line gives it: the run's request, and
// the files the command reads and writes.
struct WeighCommand {
  std::string file;              // the data file; "-" for standard input
  std::string output_path;       // -o, --output: the table; empty or "-" for standard output
  std::string answers_path;      // --answers; "-" for standard output
  std::string plot_path;         // --plot; "-" for standard output
  std::string pairs_csv_path;    // --pairs-csv: every pair of species, as CSV
  std::string species_csv_path;  // --species-csv: every species' summary, as CSV
  bool strict = false;           // --strict: status 1 when some character was not weighed
  std::set<std::string> given;   // the options given, by their long names ("--q")
  datafile::WeighRequest request;

  bool has(const std::string& option) const { return given.contains(option); }
};

}  // namespace taxweight::app
