// The options of taxweight weigh, from argv into a WeighCommand.
#pragma once

#include <CLI/CLI.hpp>

#include "app/weigh_arguments.h"

namespace taxweight::app {

// Declares every option of the weigh command on `weigh`, each filling
// `command` as it is parsed.
void add_weigh_options(CLI::App& weigh, WeighCommand& command);

// After the parse: which options were given, and the defaults that follow
// from the others (the names of the data file, the threads).
void complete_weigh_command(const CLI::App& weigh, WeighCommand& command);

}  // namespace taxweight::app
