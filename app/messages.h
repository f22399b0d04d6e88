// What the command line says on standard error: one line a message, each
// beginning "taxweight: ".
#pragma once

#include <string_view>

#include "console/byte_stream.h"

namespace taxweight::app {

// The standard streams of a command: where its results and its messages go,
// and whether each is a terminal.
struct Streams {
  console::ByteSink& out;
  bool out_terminal = false;
  console::ByteSink& err;
  bool err_terminal = false;
};

// Writes one message line to standard error. Messages quote names from the
// data file and from the command line: on a terminal their control
// characters are shown escaped.
void say(const Streams& streams, std::string_view text);

// A command line that cannot be used: its message and where to look.
void say_usage(const Streams& streams, std::string_view text);

// Ends standard output; when some of it could not be written, says so
// ("taxweight: write error: No space left on device") and returns false.
bool finish_output(const Streams& streams);

}  // namespace taxweight::app
