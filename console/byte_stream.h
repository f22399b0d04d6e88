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
  // Ends the output once everything is written: 0 when every byte reached
  // its destination, else the errno of the first failure. The sink takes
  // no more bytes afterwards; a second call gives the same answer.
  virtual int finish() { return 0; }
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
// reader that went away or the file-size limit drops the bytes, and the
// first such error is remembered for finish(); a non-blocking descriptor
// without room is waited for.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(const char* data, std::size_t size) override;
  // The first write error, else closes the descriptor and gives the error
  // of close, as a delayed write error shows there (a descriptor that was
  // closed before and never written to is no error).
  int finish() override;
  // The errno of the first failed write; 0 while every write succeeded.
  int first_error() const { return first_error_; }

 private:
  int fd_;
  int first_error_ = 0;
  bool finished_ = false;
  int finish_error_ = 0;
};

// True when `fd` is a terminal.
bool is_terminal(int fd);

}  // namespace taxweight::console
