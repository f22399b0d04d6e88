// The options of weigh that do nothing with the others given: a usage
// error that names both, rather than a silent run without them.
#pragma once

#include "app/weigh_arguments.h"
#include "readers/readers.h"

namespace taxweight::app {

// Throws UsageError ("--pairs has no effect with --format csv") for the
// first option that has no effect with the others, or for an output named
// without a file.
void check_weigh_options(const WeighCommand& command);

// Once the head of the data file has chosen its reader: throws UsageError
// for an option of another reader ("--species has no effect on the NEXUS
// matrix in FILE").
void check_options_for_reader(const WeighCommand& command, const datafile::Reader& reader);

}  // namespace taxweight::app
