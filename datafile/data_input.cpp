// Data files and standard input as byte streams.
#include "datafile/data_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile/data_file_error.h"

namespace taxweight::datafile {

DataInput::DataInput(const std::string& path) {
  if (path == "-") {
    fd_ = 0;
    name_ = "standard input";
    return;
  }
  name_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw DataFileError(0, std::string("cannot open: ") + std::strerror(errno));
  // Set only once open has succeeded, so the destructor closes a descriptor opened here but leaves
  // standard input open.
  owned_ = true;
  struct stat info {};
  // Opening a folder read-only succeeds, so it has to be told apart here rather than by a failed
  // open.
  if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    throw DataFileError(0, "cannot read: it is a folder");
  }
}

DataInput::~DataInput() {
  if (owned_) ::close(fd_);
}

std::size_t DataInput::read_descriptor(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A signal can interrupt the call before any byte arrives; that is no error, so the read is
    // tried again.
    if (errno == EINTR) continue;
    throw DataFileError(0, std::string("cannot read: ") + std::strerror(errno));
  }
}

std::size_t DataInput::read(char* buffer, std::size_t capacity) {
  if (peeked_at_ < peeked_.size()) {
    // Only peeked bytes are given here, so a result below capacity is not the end: after a peek of
    // 4 bytes, a read of 4096 returns 4 and the next one goes to the descriptor.
    const std::size_t n = std::min(capacity, peeked_.size() - peeked_at_);
    std::memcpy(buffer, peeked_.data() + peeked_at_, n);
    peeked_at_ += n;
    return n;
  }
  return read_descriptor(buffer, capacity);
}

std::string_view DataInput::peek(std::size_t count) {
  while (peeked_.size() < count) {
    char chunk[4096];
    const std::size_t got = read_descriptor(chunk, std::min(sizeof chunk, count - peeked_.size()));
    if (got == 0) break;
    peeked_.append(chunk, got);
  }
  return std::string_view(peeked_).substr(0, std::min(count, peeked_.size()));
}

bool DataInput::rewind() {
  // The peeked bytes are dropped only after the seek succeeds; on a pipe they remain and are still
  // handed out.
  if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
  peeked_.clear();
  peeked_at_ = 0;
  return true;
}

}  // namespace taxweight::datafile
