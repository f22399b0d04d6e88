// The bytes of a data file: a file named on the command line, or standard
// input for "-".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taxweight::datafile {

class DataInput {
 public:
  // Opens `path` ("-" for standard input); throws DataFileError when it
  // cannot be opened.
  explicit DataInput(const std::string& path);
  ~DataInput();
  DataInput(const DataInput&) = delete;
  DataInput& operator=(const DataInput&) = delete;

  // The name to show in messages: the path, or "standard input".
  const std::string& name() const { return name_; }

  // Up to `capacity` bytes into `buffer`; 0 at the end. Throws DataFileError
  // when the file cannot be read.
  std::size_t read(char* buffer, std::size_t capacity);

  // The first bytes of the input, at most `count`, without consuming them.
  std::string_view peek(std::size_t count);

  // Back to the first byte, for a second reading; false when the input is
  // not a file that can be read again (a pipe).
  bool rewind();

 private:
  std::size_t read_descriptor(char* buffer, std::size_t capacity);

  int fd_ = -1;
  bool owned_ = false;
  std::string name_;
  std::string peeked_;  // read ahead by peek(), handed out first
  std::size_t peeked_at_ = 0;
};

}  // namespace taxweight::datafile
