// The integer and fixed-point rules of a field.
// Tested in tests/console/screen_writer_test.cpp.
#include "text/field_rules.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "text/float_format.h"

namespace taxweight::text {

namespace {

// Copies `chars` to the right end of a field of `width`, blanks on the left.
void right_align(std::string_view chars, int width, char* out) {
  const int pad = width - static_cast<int>(chars.size());
  fill_field(out, pad, ' ');
  std::memcpy(out + pad, chars.data(), chars.size());
}

void render_not_finite(float value, int width, char* out) {
  if (std::isnan(value)) {  // no sign, whatever the sign bit
    if (width < 3) return fill_field(out, width, '*');
    return right_align("NaN", width, out);
  }
  const bool negative = std::signbit(value);
  if (width < 3 || (width == 3 && negative)) return fill_field(out, width, '*');
  if (width == 3) return right_align("Inf", width, out);
  if (width <= 8) return right_align(negative ? "-Inf" : "+Inf", width, out);
  right_align(negative ? "-Infinity" : "+Infinity", width, out);
}

// The first 23 significant digits of `magnitude`, correctly rounded, and the
// number p of them that stand before the decimal point. Twenty-three digits of
// the exact value decide every rounding of a single-precision number exactly.
constexpr int kSignificant = 23;
int significant_digits(double magnitude, char (&digits)[kSignificant]) {
  if (magnitude == 0.0) {
    std::memset(digits, '0', kSignificant);
    return 0;
  }
  char scientific[40];  // d.<22 digits>e<sign><exponent>
  std::snprintf(scientific, sizeof scientific, "%.22e", magnitude);
  digits[0] = scientific[0];
  std::memcpy(digits + 1, scientific + 2, kSignificant - 1);
  return std::atoi(scientific + kSignificant + 2) + 1;
}

// The value times 10^decimals, rounded with ties away from zero, when the
// integer arithmetic below gives it: for normal values from 2^-40 to 2^24
// (and zero) with at most 11 decimals. The value is m 2^-s with m below
// 2^24, so m 10^decimals fits 64 bits and the rounding is exact.
bool scaled_exactly(float value, int decimals, std::uint64_t& scaled) {
  namespace ff = float_format;
  constexpr std::uint64_t kPowers[12] = {1,         10,         100,         1000,
                                         10000,     100000,     1000000,     10000000,
                                         100000000, 1000000000, 10000000000, 100000000000};
  if (decimals > 11) return false;
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased = (bits >> ff::kFractionBits) & ff::kExponentField;
  std::uint64_t m = bits & ff::kFractionMask;
  if (biased == 0 && m == 0) {
    scaled = 0;
    return true;
  }
  const int shift = ff::kFractionShift - static_cast<int>(biased);  // value = m 2^-shift
  if (biased == 0 || shift < 0 || shift > 63) return false;
  m |= ff::kHiddenBit;
  const std::uint64_t n = m * kPowers[decimals];
  if (shift == 0) {
    scaled = n;
    return true;
  }
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  scaled = (n >> shift) + ((n & (2 * half - 1)) >= half ? 1 : 0);
  return true;
}

}  // namespace

void render_fixed_from_digits(float value, int width, int decimals, char* out) {
  char digits[kSignificant];
  const int p = significant_digits(std::fabs(static_cast<double>(value)), digits);
  auto digit = [&](int i) { return i < kSignificant ? digits[i] - '0' : 0; };

  // Retain the digits down to the last decimal: p integer digits and the
  // decimals, or, below 1, the zeros after the point and the digits after them.
  // One spare place in front takes the carry of the rounding.
  char kept[1 + 40 + 64];
  const int count = p >= 0 ? p + decimals : decimals;
  const int shift = p >= 0 ? 0 : -p;  // zeros after the point before the first digit
  for (int i = 0; i < count; ++i) kept[1 + i] = static_cast<char>(i < shift ? 0 : digit(i - shift));
  const int next = count < shift ? 0 : digit(count - shift);

  int first = 1;
  if (next >= 5) {  // ties go away from zero: the digits are those of the exact value
    int i = count;
    while (i >= 1 && kept[i] == 9) kept[i--] = 0;
    if (i >= 1) {
      ++kept[i];
    } else {
      kept[0] = 1;
      first = 0;
    }
  }
  const int total = count + (1 - first);
  const int integer_digits = total - decimals;

  const bool negative = std::signbit(value);
  int length = (negative ? 1 : 0) + integer_digits + 1 + decimals;
  if (length > width) return fill_field(out, width, '*');
  const bool leading_zero = integer_digits == 0 && length < width;
  if (leading_zero) ++length;

  char* o = out;
  fill_field(o, width - length, ' ');
  o += width - length;
  if (negative) *o++ = '-';
  if (leading_zero) *o++ = '0';
  for (int i = 0; i < integer_digits; ++i) *o++ = static_cast<char>('0' + kept[first + i]);
  *o++ = '.';
  for (int i = integer_digits; i < total; ++i) *o++ = static_cast<char>('0' + kept[first + i]);
}

bool render_fixed_scaled(float value, int width, int decimals, char* out) {
  std::uint64_t scaled = 0;
  if (!scaled_exactly(value, decimals, scaled)) return false;
  // The decimals, then the integer digits, written from the right.
  char digits[24];
  char* d = digits + sizeof digits;
  for (int i = 0; i < decimals; ++i) {
    *--d = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
  *--d = '.';
  for (; scaled != 0; scaled /= 10) *--d = static_cast<char>('0' + scaled % 10);
  // Integer digits, point and decimals.
  const auto length = static_cast<int>(digits + sizeof digits - d);
  const bool negative = std::signbit(value);
  const int integer_digits = length - 1 - decimals;
  const int needed = length + (negative ? 1 : 0);
  if (needed > width) {
    fill_field(out, width, '*');
    return true;
  }
  const bool leading_zero = integer_digits == 0 && needed < width;
  char* o = out;
  const int pad = width - needed - (leading_zero ? 1 : 0);
  fill_field(o, pad, ' ');
  o += pad;
  if (negative) *o++ = '-';
  if (leading_zero) *o++ = '0';
  std::memcpy(o, d, static_cast<std::size_t>(length));
  return true;
}

void render_fixed(float value, int width, int decimals, char* out) {
  assert(width >= 1 && width <= 64 && decimals >= 0 && decimals <= 40);
  if (!std::isfinite(value)) return render_not_finite(value, width, out);
  if (!render_fixed_scaled(value, width, decimals, out)) {
    render_fixed_from_digits(value, width, decimals, out);
  }
}

}  // namespace taxweight::text
