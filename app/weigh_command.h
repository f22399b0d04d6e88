// taxweight weigh FILE: the data file opened, the run (run/), and its
// outputs put where the command line asked.
#pragma once

#include "app/messages.h"
#include "app/weigh_arguments.h"

namespace taxweight::app {

// Runs the command: the table on standard output (or -o), the files beside
// it, one line on standard error for a file that cannot be used, then the
// warnings. Returns the exit status: 0 when the file was read and every
// output written, 1 with --strict when some character was not weighed, 2
// when the file or the command line cannot be used or an output cannot be
// written (then no file is changed and nothing is written on standard
// output).
int run_weigh_command(const WeighCommand& command, const Streams& streams);

}  // namespace taxweight::app
