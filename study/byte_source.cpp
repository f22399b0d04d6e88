// Data files, pipes and memory as byte sources.
// Tested in tests/weigh/real_data_test.cpp.
#include "study/byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "study/data_file_error.h"

namespace taxweight::datafile {

// Gives one read interface over memory and POSIX descriptors, where a count of 0 marks the end.
// DataInput stands on either: peek() moves bytes from the source into peeked_, and read() hands
// those out before it turns to the source again, so the bytes keep their order.
std::size_t MemorySource::read(char* buffer, std::size_t capacity) {
  const std::size_t n = std::min(capacity, bytes_.size() - at_);
  std::memcpy(buffer, bytes_.data() + at_, n);
  at_ += n;
  return n;
}

bool MemorySource::rewind() {
  if (!rewindable_) return false;
  at_ = 0;
  return true;
}

std::size_t DescriptorSource::read(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A signal that interrupts the call before any byte has come is no failure of the file, so the
    // read is tried again.
    if (errno == EINTR) continue;
    throw DataFileError(0, std::string("cannot read: ") + std::strerror(errno));
  }
}

bool DescriptorSource::rewind() { return ::lseek(fd_, 0, SEEK_SET) == 0; }

std::uint64_t DescriptorSource::size_hint() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

std::size_t DataInput::read(char* buffer, std::size_t capacity) {
  if (peeked_at_ < peeked_.size()) {
    // A read that starts among the peeked bytes stops where they end, so a count below capacity
    // does not mean the end of the input.
    const std::size_t n = std::min(capacity, peeked_.size() - peeked_at_);
    std::memcpy(buffer, peeked_.data() + peeked_at_, n);
    peeked_at_ += n;
    return n;
  }
  return source_.read(buffer, capacity);
}

std::string_view DataInput::peek(std::size_t count) {
  while (peeked_.size() < count) {
    char chunk[4096];
    const std::size_t got = source_.read(chunk, std::min(sizeof chunk, count - peeked_.size()));
    if (got == 0) break;
    peeked_.append(chunk, got);
  }
  return std::string_view(peeked_).substr(0, std::min(count, peeked_.size()));
}

bool DataInput::rewind() {
  if (!source_.rewind()) return false;
  peeked_.clear();
  peeked_at_ = 0;
  return true;
}

}  // namespace taxweight::datafile
