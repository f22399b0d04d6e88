// The extended-precision type of the analyses.
//
// Every step of the analyses runs in extended precision (64-bit significand)
// on single-precision operands and is rounded to single precision when stored:
//   somat = (Extended(somat) + Extended(x)).to_float();
// On x86-64 long double is that format and does the work; on any platform
// whose long double differs (or with TAXWEIGHT_SOFT_EXTENDED) the software
// arithmetic of SoftExtended gives the same bits.
//
// Where float arithmetic runs in a wider format (FLT_EVAL_METHOD != 0, the
// x87 of 32-bit x86) a float can keep excess precision until it is stored to
// memory, and the compiler may skip that store. The build moves float and
// double to SSE2 on such targets; the conversions here round through memory
// all the same, so that no build depends on the flags alone.
// Tested in tests/methods/extended_test.cpp, tests/methods/soft_extended_test.cpp.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "methods/soft_extended.h"

namespace taxweight::methods {

inline constexpr bool kFloatHasExcessPrecision = FLT_EVAL_METHOD != 0;

// `value` rounded to single precision for certain: a store to a volatile float
// is kept by the optimizer, and the load gives back exactly what was stored.
inline float stored_float(float value) {
  if constexpr (kFloatHasExcessPrecision) {
    volatile float stored = value;
    return stored;
  } else {
    return value;
  }
}

// The nearest float to an integer, ties to even, on every target: the
// rounding is done in integer arithmetic, so the value converted at the end
// has at most 24 significant bits and no format or optimizer can round it
// again. For the product of the counts per state, which the discrete degree
// raises to the power 1/states.
inline float to_float(std::int64_t value) {
  const bool negative = value < 0;
  // The magnitude in 64 unsigned bits holds even that of the most negative value.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const int width = static_cast<int>(std::bit_width(magnitude));
  if (width > 24) {
    const int dropped = width - 24;
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    const std::uint64_t rest = magnitude & ((half << 1) - 1);
    magnitude >>= dropped;
    // A carry to 2^24 stays exact; at most 2^63 after the shift back.
    if (rest > half || (rest == half && (magnitude & 1) != 0)) ++magnitude;
    magnitude <<= dropped;
  }
  const float exact = stored_float(static_cast<float>(magnitude));
  return negative ? -exact : exact;
}

// A long double that only converts where the code says so.
class HardExtended {
 public:
  HardExtended() = default;
  explicit HardExtended(float value) : v_(stored_float(value)) {}
  explicit HardExtended(std::int32_t value) : v_(value) {}

  // Rounded once, from the 64-bit significand straight to single precision.
  float to_float() const { return stored_float(static_cast<float>(v_)); }
  long double value() const { return v_; }

  friend HardExtended operator+(HardExtended a, HardExtended b) { return wrap(a.v_ + b.v_); }
  friend HardExtended operator-(HardExtended a, HardExtended b) { return wrap(a.v_ - b.v_); }
  friend HardExtended operator*(HardExtended a, HardExtended b) { return wrap(a.v_ * b.v_); }
  friend HardExtended operator/(HardExtended a, HardExtended b) { return wrap(a.v_ / b.v_); }
  HardExtended operator-() const { return wrap(-v_); }
  friend HardExtended sqrt(HardExtended a) { return wrap(std::sqrt(a.v_)); }
  friend HardExtended abs(HardExtended a) { return wrap(std::fabs(a.v_)); }

 private:
  static HardExtended wrap(long double v) {
    HardExtended e;
    e.v_ = v;
    return e;
  }
  long double v_ = 0.0L;
};

inline constexpr bool kLongDoubleIsExtended = std::numeric_limits<long double>::digits == 64;

#if defined(TAXWEIGHT_SOFT_EXTENDED)
using Extended = SoftExtended;
#else
template <bool hardware>
struct ExtendedChoice {
  using type = SoftExtended;
};
template <>
struct ExtendedChoice<true> {
  using type = HardExtended;
};
using Extended = ExtendedChoice<kLongDoubleIsExtended>::type;
#endif

}  // namespace taxweight::methods
