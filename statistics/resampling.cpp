// The random streams of resampling, and the quantiles of its results.
// Tested in tests/statistics/statistics_test.cpp.
#include "statistics/resampling.h"

#include <cassert>
#include <cmath>

namespace taxweight::statistics {

namespace {

std::uint64_t splitmix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

std::uint64_t stream_seed(std::uint64_t seed, std::uint64_t stream) {
  return splitmix64(splitmix64(seed) ^ stream);
}

RandomStream::RandomStream(std::uint64_t seed, std::uint64_t stream)
    : engine_(stream_seed(seed, stream)) {}

std::uint64_t RandomStream::below(std::uint64_t bound) {
  assert(bound >= 1);
  // The draws below 2^64 mod bound are rejected, so that each remainder
  // comes from the same number of draws: (2^64 - bound) mod bound, in 64-bit
  // arithmetic (0 - bound) % bound.
  const std::uint64_t threshold = (0 - bound) % bound;
  for (;;) {
    const std::uint64_t x = engine_();
    if (x >= threshold) return x % bound;
  }
}

double quantile(std::span<const double> sorted, double p) {
  assert(!sorted.empty());
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto low = static_cast<std::size_t>(std::floor(h));
  if (low + 1 >= sorted.size()) return sorted.back();
  return sorted[low] + (h - static_cast<double>(low)) * (sorted[low + 1] - sorted[low]);
}

}  // namespace taxweight::statistics
