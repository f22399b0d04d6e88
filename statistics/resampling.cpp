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

// One word of the twist: the upper bit of `upper` and the lower 31 of
// `lower`, shifted, and the matrix's row where the lowest bit is set.
std::uint64_t twisted(std::uint64_t upper, std::uint64_t lower, std::uint64_t far) {
  const std::uint64_t y = (upper & 0xFFFFFFFF80000000ULL) | (lower & 0x7FFFFFFFULL);
  return far ^ (y >> 1) ^ ((0 - (y & 1)) & 0xB5026F5AA96619E9ULL);
}

}  // namespace

std::uint64_t stream_seed(std::uint64_t seed, std::uint64_t stream) {
  return splitmix64(splitmix64(seed) ^ stream);
}

MersenneTwister64::MersenneTwister64(std::uint64_t seed) {
  state_[0] = seed;
  for (std::size_t i = 1; i < kWords; ++i) {
    state_[i] = 6364136223846793005ULL * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
  }
}

void MersenneTwister64::refill() {
  std::uint64_t* s = state_.data();
  for (std::size_t i = 0; i < kWords - kShift; ++i) s[i] = twisted(s[i], s[i + 1], s[i + kShift]);
  for (std::size_t i = kWords - kShift; i < kWords - 1; ++i) {
    s[i] = twisted(s[i], s[i + 1], s[i + kShift - kWords]);
  }
  s[kWords - 1] = twisted(s[kWords - 1], s[0], s[kShift - 1]);
  for (std::size_t i = 0; i < kWords; ++i) {
    std::uint64_t y = s[i];
    y ^= (y >> 29) & 0x5555555555555555ULL;
    y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
    y ^= (y << 37) & 0xFFF7EEE000000000ULL;
    out_[i] = y ^ (y >> 43);
  }
  next_ = 0;
}

DrawBound::DrawBound(std::uint64_t bound)
    : bound_(bound), threshold_((0 - bound) % bound), mask_((bound & (bound - 1)) == 0) {
  assert(bound >= 1);
  // Not a power of two: (2^64 - 1) / bound is floor(2^64 / bound).
  if (!mask_) inverse_ = ~std::uint64_t{0} / bound;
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
