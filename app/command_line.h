// The command line of taxweight beyond the dialogue: --help, --version and
// the weigh command.
#pragma once

#include <string>

#include "app/messages.h"
#include "app/weigh_command.h"

namespace taxweight::app {

// What a command line asks for.
struct CommandLine {
  enum class Action { help, version, weigh };
  Action action = Action::weigh;
  std::string text;  // what --help or --version prints
  WeighCommand weigh;
};

// Parses `argv` (a command, its options and its file) and checks the
// options against each other. Throws UsageError, whose message names what
// is wrong ("unknown option \"--bogus\"").
CommandLine parse_command_line(int argc, const char* const* argv);

// Parses `argv` and runs what it asks for. Returns the exit status: 2 for a
// command line that cannot be used, after one line on standard error.
int run_command_line(int argc, const char* const* argv, const Streams& streams);

}  // namespace taxweight::app
