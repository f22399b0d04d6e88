// Tables in memory as the data inputs the reader takes (a memory file that
// can be read again, or a pipe that cannot), and a field-by-field
// comparison of studies, for the table reader's tests and fuzzer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datafile/data_input.h"
#include "datafile/study.h"

namespace taxweight::test_support {

// A descriptor of this process, closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {
    if (fd_ < 0) std::abort();
  }
  ~Descriptor() { close(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // The path that opens it again, as a data file's name.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

inline void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) std::abort();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A file in memory holding `bytes`; a DataInput on its path can rewind.
inline Descriptor memory_file(std::string_view bytes) {
  Descriptor file(::memfd_create("table", MFD_CLOEXEC));
  write_all(file.get(), bytes);
  return file;
}

// The read end of a pipe that already holds `bytes` (at most the pipe's
// capacity, 64 KiB) and is closed behind them.
inline Descriptor filled_pipe(std::string_view bytes) {
  int ends[2];
  if (::pipe(ends) != 0) std::abort();
  Descriptor read_end(ends[0]);
  Descriptor write_end(ends[1]);
  write_all(write_end.get(), bytes);
  return read_end;
}

inline bool same_character(const datafile::Character& a, const datafile::Character& b) {
  return a.name == b.name && a.kind == b.kind && a.discrete.states == b.discrete.states &&
         a.discrete.state_of == b.discrete.state_of && a.continuous.start == b.continuous.start &&
         a.continuous.values.size() == b.continuous.values.size() &&
         std::equal(a.continuous.values.begin(), a.continuous.values.end(),
                    b.continuous.values.begin(),
                    [](float x, float y) {
                      return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
                    }) &&
         a.notes == b.notes && a.unreadable == b.unreadable;
}

inline bool same_study(const datafile::Study& a, const datafile::Study& b) {
  if (a.species != b.species || a.notes != b.notes || a.characters.size() != b.characters.size())
    return false;
  for (std::size_t i = 0; i < a.characters.size(); ++i) {
    if (!same_character(a.characters[i], b.characters[i])) return false;
  }
  return true;
}

}  // namespace taxweight::test_support
