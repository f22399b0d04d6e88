// The species means in the orders the pair sweeps and the letters walk them.
// Tested in tests/methods/sorted_means_test.cpp, tests/methods/pair_sweep_test.cpp.
#include "methods/sorted_means.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

namespace taxweight::methods {

namespace {

// A key whose unsigned order is the order of the floats' values (-0 just
// below +0): the sign bit set on positive values, every bit flipped on
// negative ones.
std::uint32_t order_key(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return (bits >> 31) != 0 ? ~bits : bits | 0x8000'0000u;
}

// The float of a key.
float key_value(std::uint32_t key) {
  return std::bit_cast<float>((key >> 31) != 0 ? key & 0x7FFF'FFFFu : ~key);
}

// From this many means a radix sort on the keys, three passes of 11 bits,
// pays against a comparison sort.
constexpr std::size_t kRadixFrom = 512;

// Sorts by the keys, stably: each mean as one word, its key above its
// species (below 2^32: the measurements are counted in 32 bits), so that a
// pass moves 8 bytes a mean and the words give back the means. The counts of all three
// digits are taken in one pass over the words, and a digit that every mean
// shares is skipped.
void radix_sort(std::vector<SortedMean>& v) {
  constexpr unsigned kBits = 11, kDigits = 3;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  const std::size_t n = v.size();
  std::vector<std::uint64_t> words(n), other(n);
  std::vector<std::size_t> start(kDigits * kBuckets, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t key = order_key(v[i].value);
    words[i] = std::uint64_t{key} << 32 | static_cast<std::uint32_t>(v[i].species);
    for (unsigned d = 0; d < kDigits; ++d)
      ++start[d * kBuckets + ((key >> (d * kBits)) & (kBuckets - 1))];
  }
  for (unsigned d = 0; d < kDigits; ++d) {
    std::size_t* const at = start.data() + d * kBuckets;
    const unsigned shift = 32 + d * kBits;
    if (at[(words[0] >> shift) & (kBuckets - 1)] == n) continue;  // one bucket
    std::size_t total = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) total += std::exchange(at[b], total);
    for (const std::uint64_t w : words) other[at[(w >> shift) & (kBuckets - 1)]++] = w;
    words.swap(other);
  }
  for (std::size_t i = 0; i < n; ++i)
    v[i] = {key_value(static_cast<std::uint32_t>(words[i] >> 32)),
            static_cast<std::uint32_t>(words[i])};
}

}  // namespace

MeansByValue means_by_value(std::span<const float> means) {
  MeansByValue m;
  m.finite.reserve(means.size());
  for (std::size_t j = 0; j < means.size(); ++j) {
    if (std::isnan(means[j])) {
      m.not_a_number.push_back(j);
    } else if (std::isinf(means[j])) {
      m.infinite.push_back(j);
    } else {
      m.finite.push_back({means[j], j});
    }
  }
  if (m.finite.size() >= kRadixFrom) {
    radix_sort(m.finite);
  } else {
    std::sort(m.finite.begin(), m.finite.end(),
              [](const SortedMean& a, const SortedMean& b) { return a.value < b.value; });
  }
  return m;
}

std::vector<std::size_t> mean_order(std::span<const float> means) {
  std::vector<std::size_t> order(means.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const bool a_nan = std::isnan(means[a]), b_nan = std::isnan(means[b]);
    if (a_nan != b_nan) return b_nan;
    if (!a_nan && means[a] != means[b]) return means[a] > means[b];
    return a < b;
  });
  return order;
}

}  // namespace taxweight::methods
