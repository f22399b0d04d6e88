// The options of weigh that do nothing with the others given: a usage
// error that names both, rather than a silent run without them.
#pragma once

#include "app/weigh_arguments.h"

namespace taxweight::app {

// Throws UsageError ("--pairs has no effect with --format csv") for the
// first option that has no effect with the others, or for an output named
// without a file.
void check_weigh_options(const WeighCommand& command);

// Once the head of the data file is read: throws UsageError for an option
// of the table reader given for a NEXUS matrix.
void check_options_for_nexus(const WeighCommand& command);

}  // namespace taxweight::app
