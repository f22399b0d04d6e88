// The two ways a command stops early, each one line on standard error with
// status 2: a file that cannot be used or written, and a command line that
// cannot be (the line then points to --help).
// Tested in tests/app/app_test.cpp.
#pragma once

#include <stdexcept>

namespace taxweight::app {

// A data file that cannot be read, or an output that cannot be written.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A command line that cannot be run as it stands: a wrong value, an option
// without effect, an output over the input.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace taxweight::app
