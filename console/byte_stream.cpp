// POSIX descriptors as byte sources and sinks.
#include "console/byte_stream.h"

#include <cerrno>

#include <unistd.h>

namespace taxweight::console {

std::size_t FdSource::read(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

void FdSink::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd_, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;  // closed, full or abandoned: drop the rest, the dialogue goes on
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace taxweight::console
