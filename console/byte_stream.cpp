// POSIX descriptors as byte sources and sinks.
// Tested in tests/console/byte_stream_test.cpp, tests/weighting/dialogue_test.cpp,
// tests/weighting/out_of_memory_test.cpp.
#include "console/byte_stream.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace taxweight::console {

namespace {

// A descriptor that a parent left non-blocking says EAGAIN when it has no
// data or no room yet: that is a wait, never the end of input or a failed
// write.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Waits until `fd` is ready for `events` or has hung up. False when poll
// itself fails: the caller then treats the descriptor as broken.
bool wait_until_ready(int fd, short events) {
  pollfd ready{fd, events, 0};
  for (;;) {
    if (::poll(&ready, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::size_t FdSource::read(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (would_block(errno) && wait_until_ready(fd_, POLLIN)) continue;
    return 0;
  }
}

void FdSink::write(const char* data, std::size_t size) {
  if (finished_) return;  // the descriptor is closed, and its number may be another file's now
  while (size > 0) {
    const ssize_t put = ::write(fd_, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && would_block(errno) && wait_until_ready(fd_, POLLOUT)) continue;
    // Closed, full, abandoned, over the file-size limit, or a write that
    // took nothing (retrying it could spin for ever, and no errno says
    // why: counted as an input/output error): drop the rest, the dialogue
    // goes on.
    if (put <= 0) {
      if (first_error_ == 0) first_error_ = put < 0 ? errno : EIO;
      return;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

int FdSink::finish() {
  if (finished_) return finish_error_;
  finished_ = true;
  finish_error_ = first_error_;
  // EBADF from close alone: the descriptor was closed from the start and
  // nothing was written to it, so nothing was lost.
  if (::close(fd_) != 0 && errno != EBADF && errno != EINTR && finish_error_ == 0) {
    finish_error_ = errno;
  }
  return finish_error_;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace taxweight::console
