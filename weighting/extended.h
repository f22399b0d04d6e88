// The extended-precision type of the analyses.
//
// Every step of the analyses runs in extended precision (64-bit significand)
// on single-precision operands and is rounded to single precision when stored:
//   somat = (Extended(somat) + Extended(x)).to_float();
// On x86-64 long double is that format and does the work; on any platform
// whose long double differs (or with TAXWEIGHT_SOFT_EXTENDED) the software
// arithmetic of SoftExtended gives the same bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "weighting/soft_extended.h"

namespace taxweight::weighting {

// A long double that only converts where the code says so.
class HardExtended {
 public:
  HardExtended() = default;
  explicit HardExtended(float value) : v_(value) {}
  explicit HardExtended(std::int32_t value) : v_(value) {}

  float to_float() const { return static_cast<float>(v_); }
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
struct ExtendedChoice { using type = SoftExtended; };
template <>
struct ExtendedChoice<true> { using type = HardExtended; };
using Extended = ExtendedChoice<kLongDoubleIsExtended>::type;
#endif

// Counts in single precision, rounded to nearest: exact up to 2^24.
inline float int32_to_float(std::int32_t value) { return static_cast<float>(value); }
inline float int64_to_float(std::int64_t value) { return static_cast<float>(value); }

}  // namespace taxweight::weighting
