// Cells of a table: trimming, missing data and measurements.
#include "datafile/table_cells.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace taxweight::datafile::table {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::int64_t kSaturated = 1'000'000'000'000;

std::int64_t saturated_add(std::int64_t a, std::int64_t b) {
  const std::int64_t sum = a + b;  // both within +-kSaturated: no overflow
  return sum > kSaturated ? kSaturated : sum < -kSaturated ? -kSaturated : sum;
}

const char* skip_digits(const char* p, const char* end) {
  while (p != end && is_digit(*p)) ++p;
  return p;
}

// Whether a measurement that from_chars found out of range is at least 1
// (beyond the largest float) rather than below the least: the decimal
// exponent of its leading nonzero digit, plus one, is positive.
bool at_least_one(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const char* const integer = p;
  const char* const integer_end = skip_digits(p, end);
  p = integer_end;
  const char* fraction = p;
  if (p != end && (*p == '.' || *p == ',')) fraction = ++p;
  p = skip_digits(p, end);
  const char* first_nonzero = integer;
  while (first_nonzero != integer_end && *first_nonzero == '0') ++first_nonzero;
  std::int64_t magnitude = 0;
  if (first_nonzero != integer_end) {
    magnitude = std::min<std::int64_t>(integer_end - first_nonzero, kSaturated);
  } else {
    const char* f = fraction;
    while (f != p && *f == '0') ++f;
    magnitude = -std::min<std::int64_t>(f - fraction, kSaturated);
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '+' || *p == '-')) ++p;
    std::int64_t exponent = 0;
    for (; p != end && is_digit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), kSaturated);
    magnitude = saturated_add(magnitude, negative ? -exponent : exponent);
  }
  return magnitude > 0;
}

// from_chars, with the cell's sign and its mark told apart: the value, or
// nothing when the text is not all a number or the number is beyond the
// largest float.
std::optional<float> convert(std::string_view number, bool negative) {
  float value = 0.0f;
  const char* const end = number.data() + number.size();
  const auto result = std::from_chars(number.data(), end, value);
  if (result.ptr != end) return std::nullopt;
  if (result.ec == std::errc::result_out_of_range) {
    if (at_least_one(number)) return std::nullopt;
    return negative ? -0.0f : 0.0f;
  }
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

// The common measurement, [-]digits[mark digits] with at most nine digits
// and a value below 2^24 before the mark is placed: m / 10^k with both
// operands exact in single precision, so that the one correctly rounded
// division gives the nearest float, the value from_chars gives (the
// dialogue reads a measurement so too). Nothing when the cell is another
// text, for the full rule to read.
std::optional<float> plain_decimal(std::string_view number, bool negative, bool decimal_comma) {
#if FLT_EVAL_METHOD == 0  // float division rounds once, to single precision
  static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};
  std::uint32_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  bool mark = false;
  for (std::size_t i = negative ? 1 : 0; i < number.size(); ++i) {
    const char c = number[i];
    if (is_digit(c)) {
      if (++digits > 9) return std::nullopt;
      mantissa = mantissa * 10 + static_cast<std::uint32_t>(c - '0');
      decimals += mark ? 1 : 0;
    } else if (!mark && (c == '.' || (decimal_comma && c == ','))) {
      mark = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || mantissa > (1u << 24)) return std::nullopt;
  const float value = static_cast<float>(mantissa) / kPowersOfTen[decimals];
  return negative ? -value : value;
#else
  (void)number;
  (void)negative;
  (void)decimal_comma;
  return std::nullopt;
#endif
}

}  // namespace

// from_chars reads the same decimal syntax but for the plus sign, the
// decimal comma, and "inf" and "nan", so only those are looked at here.
std::optional<float> read_measurement(std::string_view cell, bool decimal_comma, DecimalReading reading) {
  if (cell.empty()) return std::nullopt;
  std::string_view number = cell;
  if (number.front() == '+') {
    number.remove_prefix(1);
    if (!number.empty() && number.front() == '-') return std::nullopt;
  }
  const bool negative = !number.empty() && number.front() == '-';
  const std::size_t lead = negative ? 1 : 0;
  if (number.size() == lead || !(is_digit(number[lead]) || number[lead] == '.' || number[lead] == ',')) {
    return std::nullopt;  // no digit, or a word: "inf", "nan"
  }
  if (reading == DecimalReading::one_pass_when_plain) {
    if (const std::optional<float> value = plain_decimal(number, negative, decimal_comma)) return value;
  }
  if (decimal_comma) {
    if (const std::size_t comma = number.find(','); comma != std::string_view::npos) {
      std::string with_point(number);
      with_point[comma] = '.';
      return convert(with_point, negative);
    }
  }
  return convert(number, negative);
}

}  // namespace taxweight::datafile::table
