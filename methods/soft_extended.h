// Software arithmetic in the x87 double-extended format: 64-bit significand
// with an explicit integer bit, 15-bit exponent, round to nearest, ties to even.
//
// The analyses evaluate each step in this format and round to single precision
// on store. Where long double is that format (x86-64 with GCC or Clang) the
// hardware does the work; elsewhere this class gives the same bits.
#pragma once

#include <cstdint>

namespace taxweight::methods {

class SoftExtended {
 public:
  SoftExtended() = default;                   // +0
  explicit SoftExtended(float value);         // exact
  explicit SoftExtended(std::int32_t value);  // exact

  // Rounds to the nearest single-precision value, ties to even; subnormal
  // results and overflow to infinity as IEEE 754 prescribes. NaN stays NaN.
  float to_float() const;

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  SoftExtended operator-() const;
  friend SoftExtended sqrt(SoftExtended a);
  friend SoftExtended abs(SoftExtended a);

  // The raw encoding, as the 80-bit x87 format stores it.
  static SoftExtended from_bits(std::uint16_t sign_exponent, std::uint64_t significand);
  std::uint16_t sign_exponent() const { return sign_exponent_; }
  std::uint64_t significand() const { return significand_; }

 private:
  std::uint16_t sign_exponent_ = 0;  // sign bit, then the 15-bit biased exponent
  std::uint64_t significand_ = 0;    // explicit integer bit in bit 63
};

}  // namespace taxweight::methods
