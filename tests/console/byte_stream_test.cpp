// The descriptor sink: a write error is kept for the end of the run, when
// finish() reports it; a descriptor closed from the start and never written
// to is no error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "console/byte_stream.h"

namespace taxweight::console {
namespace {

// A descriptor number that is closed.
int closed_descriptor() {
  const int fd = ::dup(0);
  ::close(fd);
  return fd;
}

TEST(FdSink, FinishGivesTheFirstWriteError) {
  std::signal(SIGPIPE, SIG_IGN);
  int readable[2];
  ASSERT_EQ(::pipe(readable), 0);
  int abandoned[2];
  ASSERT_EQ(::pipe(abandoned), 0);
  ::close(abandoned[0]);
  const struct {
    const char* name;
    int fd;
    bool write;
    int error;
  } cases[] = {
      {"a pipe with its reader", readable[1], true, 0},
      {"/dev/full", ::open("/dev/full", O_WRONLY), true, ENOSPC},
      {"a pipe whose reader went away", abandoned[1], true, EPIPE},
      {"a closed descriptor written to", closed_descriptor(), true, EBADF},
      {"a closed descriptor never written to", closed_descriptor(), false, 0},
  };
  for (const auto& c : cases) {
    FdSink sink(c.fd);
    if (c.write) {
      sink.write("first ", 6);
      sink.write("second", 6);
    }
    EXPECT_EQ(sink.finish(), c.error) << c.name;
    EXPECT_EQ(sink.finish(), c.error) << c.name << ", asked again";
    EXPECT_EQ(::fcntl(c.fd, F_GETFD), -1) << c.name << ": not closed";
  }
  char got[16] = {};
  EXPECT_EQ(::read(readable[0], got, sizeof got), 12);
  EXPECT_EQ(std::string(got), "first second");
  ::close(readable[0]);
}

}  // namespace
}  // namespace taxweight::console
