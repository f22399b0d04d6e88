// The common measurement read in one pass: [sign] digits [mark digits], with
// at most 9 digits and a value below 2^24 before the mark is placed. It is
// m / 10^k with both operands exact in single precision, so the one
// correctly rounded division gives the nearest float, as the full decimal
// rule would. The dialogue reads its answers so, and the table reader its
// cells.
// Tested in tests/console/answer_reader_test.cpp, tests/readers/table_reader_test.cpp.
#pragma once

#include <cfloat>
#include <cstdint>

namespace taxweight::text {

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
  // The digits before the mark, then those after it: two loops of one test
  // a digit each, whose ends a processor foresees better than one loop's.
  const auto digits = [&p, end](std::uint32_t& m) {
    const char* const from = p;
    for (; p != end && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
      m = m * 10 + static_cast<std::uint32_t>(*p - '0');
    }
    return p - from;
  };
  std::uint32_t mantissa = 0;  // wraps past 9 digits, which are refused
  const auto before = digits(mantissa);
  std::ptrdiff_t after = 0;
  if (p != end && (*p == '.' || *p == other_mark)) {
    ++p;
    after = digits(mantissa);
  }
  if (before + after == 0 || before + after > 9 || mantissa > (1u << 24)) return nullptr;
  const float magnitude = static_cast<float>(mantissa) / kPowersOfTen[after];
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

}  // namespace taxweight::text
