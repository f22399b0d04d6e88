// The data file opened read-only.
// Tested in tests/app/app_test.cpp, tests/weigh_cases/.
#include "app/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/failure.h"

namespace taxweight::app {

InputFile::InputFile(const std::string& path) {
  // For "-", fd_ keeps its default 0 and owned_ stays false.
  if (path != "-") {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw Failure(path + ": cannot open: " + std::strerror(errno));
    owned_ = true;
    struct stat info {};
    // A read-only open succeeds on a folder. The destructor does not run when the constructor
    // throws, so the descriptor is closed here.
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd_);
      throw Failure(path + ": cannot read: it is a folder");
    }
  }
  // Taken from the descriptor, so it holds even if the path is renamed meanwhile.
  identity_ = identify_descriptor(fd_);
}

InputFile::~InputFile() {
  if (owned_) ::close(fd_);
}

}  // namespace taxweight::app
