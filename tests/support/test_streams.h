// Byte sources and sinks in memory, for the tests, fuzzers and benchmarks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/byte_stream.h"

namespace taxweight::test_support {

// In-memory source, handing out at most `chunk` bytes a read (1 shows every
// place where a refill happens).
class StringSource final : public console::ByteSource {
 public:
  explicit StringSource(std::string_view data, std::size_t chunk = 65536)
      : data_(data), chunk_(chunk) {}
  std::size_t read(char* buffer, std::size_t capacity) override;

 private:
  std::string_view data_;
  std::size_t chunk_;
};

// In-memory sink that keeps every byte and the size of every write.
class StringSink final : public console::ByteSink {
 public:
  void write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    sizes.push_back(size);
  }
  std::string bytes;
  std::vector<std::size_t> sizes;  // one entry a write
};

}  // namespace taxweight::test_support
