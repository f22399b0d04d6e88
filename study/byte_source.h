// The bytes of a data file, from wherever they come: a file, a pipe or
// memory. The readers take a source; app/ opens the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace taxweight::datafile {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `capacity` bytes into `buffer`; 0 at the end. Throws DataFileError
  // when the bytes cannot be read.
  virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
  // Back to the first byte, for a second reading; false when the source
  // cannot be read again (a pipe).
  virtual bool rewind() { return false; }
  // The bytes the source holds in all, when it knows them (a regular file);
  // 0 when it does not (a pipe). A hint for the memory a reading reserves:
  // nothing read depends on it.
  virtual std::uint64_t size_hint() const { return 0; }
};

// Bytes held in memory, which can be read again. `rewindable` false makes it
// behave as a pipe does.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, bool rewindable = true)
      : bytes_(bytes), rewindable_(rewindable) {}
  std::size_t read(char* buffer, std::size_t capacity) override;
  bool rewind() override;
  std::uint64_t size_hint() const override { return rewindable_ ? bytes_.size() : 0; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool rewindable_;
};

// An open POSIX descriptor, which stays the caller's to close; it can be
// read again when it is a regular file.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t capacity) override;
  bool rewind() override;
  std::uint64_t size_hint() const override;

 private:
  int fd_;
};

// A source with a look at its first bytes before they are read: the one
// place that reads ahead, so that the head of a file is sniffed once.
class DataInput {
 public:
  // `name` is the file as messages show it ("standard input" for -).
  DataInput(ByteSource& source, std::string name) : source_(source), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // Up to `capacity` bytes into `buffer`; 0 at the end. Throws DataFileError
  // when the bytes cannot be read.
  std::size_t read(char* buffer, std::size_t capacity);

  // The first bytes of the input, at most `count`, without consuming them.
  // Only before the first read.
  std::string_view peek(std::size_t count);

  // Back to the first byte; false when the source cannot be read again.
  bool rewind();

  std::uint64_t size_hint() const { return source_.size_hint(); }

 private:
  ByteSource& source_;
  std::string name_;
  std::string peeked_;  // read ahead by peek(), handed out first
  std::size_t peeked_at_ = 0;
};

}  // namespace taxweight::datafile
