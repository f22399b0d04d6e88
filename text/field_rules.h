// The field rules of the screen: integers and fixed-point numbers laid out
// in exactly the width of their field, as the dialogue shows them and the
// tables of weights repeat them.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

namespace taxweight::text {

// `width` copies of `c` from `out`.
inline void fill_field(char* out, int width, char c) {
  std::memset(out, c, static_cast<std::size_t>(width));
}

// The integer rule: exactly `width` characters into `out`, the digits right
// aligned with a minus sign for negative values, or `width` asterisks when
// they do not fit. Precondition: width >= 1.
inline void render_integer(std::int32_t value, int width, char* out) {
  assert(width >= 1);
  // The magnitude in 32 unsigned bits holds even that of the most negative value.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Digits and sign from the right; running out of room means asterisks.
  char* o = out + width;
  do {
    if (o == out) return fill_field(out, width, '*');
    *--o = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    if (o == out) return fill_field(out, width, '*');
    *--o = '-';
  }
  while (o != out) *--o = ' ';
}

// The fixed-point rule: exactly `width` characters into `out` showing `value`
// with `decimals` decimals, rounded on its exact value with ties away from
// zero; NaN and the infinities by name; `width` asterisks when it does not
// fit. Preconditions: 1 <= width <= 64, 0 <= decimals <= 40.
void render_fixed(float value, int width, int decimals, char* out);

// The two ways of render_fixed for finite values, for the test that proves
// they agree. The general way rounds from the first 23 significant digits of
// the exact value. The fast way rounds the value times 10^decimals in 64-bit
// integers, and takes only normal values from 2^-40 to 2^24 (and zero) with
// at most 11 decimals: false, with `out` untouched, for any other.
void render_fixed_from_digits(float value, int width, int decimals, char* out);
bool render_fixed_scaled(float value, int width, int decimals, char* out);

}  // namespace taxweight::text
