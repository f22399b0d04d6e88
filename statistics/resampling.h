// Random draws that are the same on every processor and for every number of
// threads: the 64-bit Mersenne Twister, whose sequence the C++ standard
// fixes, a draw below a bound that is unbiased by rejection, and one
// independent stream for each character, seeded from the run's seed and the
// character's place. The standard library's distributions are not used: their
// algorithms differ from one library to another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace taxweight::statistics {

// The 64-bit Mersenne Twister (std::mt19937_64, the same sequence for the
// same seed), written so that the compiler can vectorize it: each refill
// twists the 312 words of state in three plain loops and tempers them all
// into a block of outputs at once, where the standard library twists word by
// word and tempers at each draw, about three times slower.
class MersenneTwister64 {
 public:
  explicit MersenneTwister64(std::uint64_t seed);
  std::uint64_t operator()() {
    if (next_ == kWords) refill();
    return out_[next_++];
  }

 private:
  static constexpr std::size_t kWords = 312, kShift = 156;
  void refill();
  std::array<std::uint64_t, kWords> state_{};
  std::array<std::uint64_t, kWords> out_{};
  std::size_t next_ = kWords;
};

// The high 64 bits of the 128-bit product a b, from four products of 32-bit
// halves: for the processors whose compiler has no 128-bit integers (32-bit
// ones). No sum overflows: the middle one is at most 2^64 - 1.
inline std::uint64_t high_product_by_halves(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFFu) + low_high;
  return a_high * b_high + (high_low >> 32) + (middle >> 32);
}

// A bound of RandomStream::below prepared once for many draws: the
// threshold of the rejection, and the remainder by a multiplication in place
// of a division (Barrett's reduction: with m = floor(2^64 / bound) the
// quotient floor(x m / 2^64) is the true one or one less, so that one
// subtraction at most makes the remainder exact, for every 64-bit x).
class DrawBound {
 public:
  // Precondition: bound >= 1.
  explicit DrawBound(std::uint64_t bound);
  std::uint64_t bound() const { return bound_; }
  std::uint64_t threshold() const { return threshold_; }
  // x mod bound.
  std::uint64_t remainder(std::uint64_t x) const {
    if (mask_) return x & (bound_ - 1);
    const std::uint64_t quotient = high_product(x, inverse_);
    const std::uint64_t r = x - quotient * bound_;
    return r >= bound_ ? r - bound_ : r;
  }

 private:
  static std::uint64_t high_product(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
    __extension__ using Wide = unsigned __int128;
    return static_cast<std::uint64_t>((static_cast<Wide>(a) * b) >> 64);
#else
    return high_product_by_halves(a, b);
#endif
  }

  std::uint64_t bound_;
  std::uint64_t threshold_;
  bool mask_;                  // a power of two
  std::uint64_t inverse_ = 0;  // floor(2^64 / bound), for the others
};

class RandomStream {
 public:
  // Stream `stream` (a character's place) of the run seeded with `seed`.
  RandomStream(std::uint64_t seed, std::uint64_t stream);

  // A whole number from 0 to bound - 1, each as likely. Precondition: bound >= 1.
  std::uint64_t below(std::uint64_t bound);
  // The same draw, for a bound prepared once.
  std::uint64_t below(const DrawBound& bound) {
    for (;;) {
      const std::uint64_t x = engine_();
      if (x >= bound.threshold()) return bound.remainder(x);
    }
  }

 private:
  MersenneTwister64 engine_;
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
