// Random draws that are the same on every processor and for every number of
// threads: the 64-bit Mersenne Twister, whose sequence the C++ standard
// fixes, a draw below a bound that is unbiased by rejection, and one
// independent stream for each character, seeded from the run's seed and the
// character's place. The standard library's distributions are not used: their
// algorithms differ from one library to another.
#pragma once

#include <cstdint>
#include <random>
#include <span>

namespace taxweight::statistics {

class RandomStream {
 public:
  // Stream `stream` (a character's place) of the run seeded with `seed`.
  RandomStream(std::uint64_t seed, std::uint64_t stream);

  // A whole number from 0 to bound - 1, each as likely. Precondition: bound >= 1.
  std::uint64_t below(std::uint64_t bound);

 private:
  std::mt19937_64 engine_;
};

// The seed of stream `stream` of `seed`: two rounds of SplitMix64's mixing,
// so that neighbouring streams start far apart.
std::uint64_t stream_seed(std::uint64_t seed, std::uint64_t stream);

// The p point (0 <= p <= 1) of the sorted values, interpolated between the
// two nearest order statistics as R's default (type 7) does:
// x[floor(h)] + (h - floor(h)) (x[floor(h) + 1] - x[floor(h)]), h = (n - 1) p.
// Precondition: `sorted` is sorted and not empty.
double quantile(std::span<const double> sorted, double p);

}  // namespace taxweight::statistics
