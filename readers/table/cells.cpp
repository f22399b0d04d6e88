// Cells of a table: trimming, missing data and measurements.
// Tested in tests/readers/table_reader_test.cpp.
#include "readers/table/cells.h"

#include <algorithm>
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
    for (; p != end && is_digit(*p); ++p)
      exponent = std::min(exponent * 10 + (*p - '0'), kSaturated);
    magnitude = saturated_add(magnitude, negative ? -exponent : exponent);
  }
  return magnitude > 0;
}

// The cell's value, from_chars having read it out of range: zero below the
// least float, nothing beyond the largest.
std::optional<float> out_of_range(std::string_view number) {
  if (at_least_one(number)) return std::nullopt;
  return number.front() == '-' ? -0.0f : 0.0f;
}

// A decimal comma as a point, for from_chars.
std::optional<float> with_comma(std::string_view number, std::size_t comma) {
  std::string text(number);
  text[comma] = '.';
  float value = 0.0f;
  const char* const end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ptr != end) return std::nullopt;
  if (result.ec == std::errc()) return value;
  if (result.ec == std::errc::result_out_of_range) return out_of_range(text);
  return std::nullopt;
}

}  // namespace

// from_chars reads the same decimal syntax but for the plus sign, the
// decimal comma, and "inf" and "nan", so only those are looked at here.
std::optional<float> read_measurement(std::string_view cell, bool decimal_comma) {
  const char* first = cell.data();
  const char* const end = first + cell.size();
  if (first == end) return std::nullopt;
  if (*first == '+') {
    ++first;
    if (first == end || *first == '-') return std::nullopt;
  }
  const char* const lead = *first == '-' ? first + 1 : first;
  if (lead == end || !(is_digit(*lead) || *lead == '.' || *lead == ',')) {
    return std::nullopt;  // no digit, or a word: "inf", "nan"
  }
  const std::string_view number(first, static_cast<std::size_t>(end - first));
  if (decimal_comma) {
    if (const std::size_t comma = number.find(','); comma != std::string_view::npos) {
      return with_comma(number, comma);
    }
  }
  float value = 0.0f;
  const auto result = std::from_chars(first, end, value);
  if (result.ptr != end) return std::nullopt;
  if (result.ec == std::errc()) return value;
  if (result.ec == std::errc::result_out_of_range) return out_of_range(number);
  return std::nullopt;
}

float other_cell_value(std::string_view cell, bool decimal_comma, MissingTokens tokens) {
  if (is_missing(cell, tokens)) return missing_value();
  if (const std::optional<float> value = read_measurement(cell, decimal_comma)) return *value;
  return std::bit_cast<float>(kTextBits);
}

}  // namespace taxweight::datafile::table
