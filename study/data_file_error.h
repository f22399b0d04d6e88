// The one failure of the data-file road: a file that cannot be used.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace taxweight::datafile {

// Thrown when a data file cannot be used at all: it cannot be read, it is
// neither NEXUS nor a table, or its structure is broken. `line` is the line
// of the file (from 1) where the fault lies, or 0 when no line applies.
class DataFileError : public std::runtime_error {
 public:
  DataFileError(std::int64_t line, const std::string& what)
      : std::runtime_error(what), line_(line) {}
  std::int64_t line() const { return line_; }

 private:
  std::int64_t line_;
};

}  // namespace taxweight::datafile
