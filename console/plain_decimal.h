// The common measurement read in one pass: [sign] digits [mark digits], with
// at most 9 digits and a value below 2^24 before the mark is placed. It is
// m / 10^k with both operands exact in single precision, so the one
// correctly rounded division gives the nearest float, as the full decimal
// rule would. The dialogue reads its answers so, and the table reader its
// cells.
#pragma once

#include <cfloat>
#include <cstdint>

namespace taxweight::console {

// Reads a plain decimal from `p`: an optional + or -, digits with at most
// one decimal mark ('.' or `other_mark`). Returns the position of the first
// byte after it (`end` when it runs to the end) and stores its value; or
// nullptr, storing nothing, when the bytes there are no plain decimal: no
// digit, more than 9 digits, a value of 2^24 or more before the mark is
// placed, or a machine whose float arithmetic is wider than single
// precision.
inline const char* read_plain_decimal(const char* p, const char* end, float& value,
                                      char other_mark = '.') {
#if FLT_EVAL_METHOD == 0  // float division rounds once, to single precision
  static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f,
                                           1e5f, 1e6f, 1e7f, 1e8f, 1e9f};
  if (p == end) return nullptr;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  std::uint32_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  bool point = false;
  for (; p != end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      if (++digits > 9) return nullptr;
      mantissa = mantissa * 10 + static_cast<std::uint32_t>(c - '0');
      decimals += point ? 1 : 0;
    } else if ((c == '.' || c == other_mark) && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || mantissa > (1u << 24)) return nullptr;
  const float magnitude = static_cast<float>(mantissa) / kPowersOfTen[decimals];
  value = negative ? -magnitude : magnitude;
  return p;
#else
  (void)p;
  (void)end;
  (void)value;
  (void)other_mark;
  return nullptr;
#endif
}

}  // namespace taxweight::console
