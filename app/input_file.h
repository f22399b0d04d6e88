// The data file of a run, open for reading.
#pragma once

#include <string>

#include "app/file_identity.h"

namespace taxweight::app {

// The data file at `path`, or standard input for "-", open for the run.
// Throws Failure when it cannot be opened or is a folder.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int fd() const { return fd_; }
  // The file it is, to tell an output that would write over it.
  const FileIdentity& identity() const { return identity_; }

 private:
  int fd_ = 0;
  bool owned_ = false;
  FileIdentity identity_;
};

}  // namespace taxweight::app
