// The species means in the orders the pair sweeps and the letters walk them.
// Tested in tests/methods/pair_sweep_test.cpp.
#include "methods/sorted_means.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace taxweight::methods {

namespace {

// A key whose unsigned order is the order of the floats' values (-0 just
// below +0): the sign bit set on positive values, every bit flipped on
// negative ones.
std::uint32_t order_key(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return (bits >> 31) != 0 ? ~bits : bits | 0x8000'0000u;
}

// From this many means a radix sort on the keys, three passes of 11 bits,
// pays against a comparison sort.
constexpr std::size_t kRadixFrom = 512;

void radix_sort(std::vector<SortedMean>& v) {
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  std::vector<SortedMean> other(v.size());
  std::vector<std::uint32_t> keys(v.size()), other_keys(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) keys[i] = order_key(v[i].value);
  for (int shift = 0; shift < 32; shift += kBits) {
    std::vector<std::size_t> start(kBuckets + 1, 0);
    for (const std::uint32_t k : keys) ++start[((k >> shift) & (kBuckets - 1)) + 1];
    if (start[((keys[0] >> shift) & (kBuckets - 1)) + 1] == v.size()) continue;  // one bucket
    for (std::size_t b = 0; b < kBuckets; ++b) start[b + 1] += start[b];
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::size_t at = start[(keys[i] >> shift) & (kBuckets - 1)]++;
      other[at] = v[i];
      other_keys[at] = keys[i];
    }
    v.swap(other);
    keys.swap(other_keys);
  }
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
