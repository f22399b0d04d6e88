// Byte sources and sinks: the only way the console touches the outside world.
//
// The dialogue reads from a ByteSource and writes to ByteSinks, so a test or
// a fuzzer can run a whole dialogue in memory while main plugs in the real
// file descriptors.
#pragma once

#include <cstddef>
#include <string_view>

namespace taxweight::console {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `capacity` bytes into `buffer`; returns 0 at the end of input.
  virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes `size` bytes. A failure is neither reported nor fatal: the bytes
  // that could not be written are dropped.
  virtual void write(const char* data, std::size_t size) = 0;
};

// A POSIX file descriptor as a source. Only a read that returns 0 is the end
// of input, and any other read error counts as one; a non-blocking descriptor
// without data is waited for.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t capacity) override;

 private:
  int fd_;
};

// A POSIX file descriptor as a sink; a closed descriptor, a full device, a
// reader that went away or the file-size limit only drops the bytes, and a
// non-blocking descriptor without room is waited for.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(const char* data, std::size_t size) override;

 private:
  int fd_;
};

// True when `fd` is a terminal.
bool is_terminal(int fd);

}  // namespace taxweight::console
