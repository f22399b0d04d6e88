// In-memory byte sources and sinks.
#include "tests/support/test_streams.h"

#include <algorithm>
#include <cstring>

namespace taxweight::test_support {

// Each read takes the least of capacity, chunk and remainder: 10 bytes in chunks of 4 come as 4,
// 4, 2, then 0.
std::size_t StringSource::read(char* buffer, std::size_t capacity) {
  const std::size_t n = std::min({capacity, chunk_, data_.size()});
  if (n == 0) return 0;
  std::memcpy(buffer, data_.data(), n);
  data_.remove_prefix(n);
  return n;
}

}  // namespace taxweight::test_support
