// The command line of taxweight beyond the dialogue: --help, --version and
// the weigh command.
#pragma once

#include "console/byte_stream.h"

namespace taxweight::app {

// Parses `argv` and runs what it asks for; usage and results on `out`,
// messages on `err`. Returns the exit status: 2 for a wrong command line.
int run_command_line(int argc, const char* const* argv, console::ByteSink& out,
                     console::ByteSink& err);

}  // namespace taxweight::app
