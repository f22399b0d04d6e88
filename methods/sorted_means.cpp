// The species means in the orders the pair sweeps and the letters walk them.
#include "methods/sorted_means.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace taxweight::methods {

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
  std::sort(m.finite.begin(), m.finite.end(),
            [](const SortedMean& a, const SortedMean& b) { return a.value < b.value; });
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
