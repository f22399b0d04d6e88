// Closed standard descriptors held by /dev/null.
// Tested in tests/stream_faults.sh.
#include "app/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace taxweight::app {

void occupy_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free number: this one, as the lower ones are open.
    const int taken = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY));
    if (taken >= 0 && taken != fd) ::close(taken);
  }
}

}  // namespace taxweight::app
