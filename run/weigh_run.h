// taxweight weigh: a data file read, weighed and written, every output in
// memory for the caller to put where it was asked.
#pragma once

#include <string>
#include <vector>

#include "readers/readers.h"
#include "run/weigh_request.h"
#include "study/byte_source.h"

namespace taxweight::datafile {

// What a run produced.
struct WeighOutcome {
  // False when the file cannot be used: `failure` then holds the one line
  // that says why ("FILE:LINE: what is wrong"), and no output was made.
  bool read = false;
  std::string failure;
  bool all_weighed = false;  // every character was weighed
  std::string table;         // in the format asked for
  std::string svg;           // with WeighRequest::plot
  std::string answers;       // with WeighRequest::answers; empty when no character fits
  std::vector<std::string> answers_left_out;  // the characters the answers leave out, and why
  // What the readers let pass, one line each ("FILE:LINE: warning: text"), in
  // file order; first, when fewer threads than asked for could be started,
  // the line that says so ("warning: 3 of 15 threads could not be started:
  // weighing on 12").
  std::vector<std::string> warnings;
};

// Reads `input` with `reader` (choose_reader: the file's head decides, once),
// weighs every character and writes what `request` asks for.
WeighOutcome run_weigh(const WeighRequest& request, const Reader& reader, DataInput& input);

}  // namespace taxweight::datafile
