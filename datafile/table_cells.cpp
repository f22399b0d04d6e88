// Cells of a table: trimming, missing data and measurements.
#include "datafile/table_cells.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace taxweight::datafile::table {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::int64_t kSaturated = 1'000'000'000'000;

std::int64_t saturated_add(std::int64_t a, std::int64_t b) {
  const std::int64_t sum = a + b;  // both within +-kSaturated: no overflow
  return sum > kSaturated ? kSaturated : sum < -kSaturated ? -kSaturated : sum;
}

// The shape of a measurement's text, found in one pass.
struct NumberShape {
  bool valid = false;
  const char* mark = nullptr;  // the decimal mark, if any
  // The decimal exponent of the leading nonzero digit plus one: the value
  // is at least 1 exactly when this is positive (zero digits: no meaning).
  std::int64_t magnitude = 0;
};

const char* skip_digits(const char* p, const char* end) {
  while (p != end && is_digit(*p)) ++p;
  return p;
}

NumberShape shape_of(std::string_view text, bool decimal_comma) {
  NumberShape shape;
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const char* const integer = p;
  p = skip_digits(p, end);
  const char* const integer_end = p;
  const char* fraction = p;
  if (p != end && (*p == '.' || (decimal_comma && *p == ','))) {
    shape.mark = p;
    fraction = ++p;
    p = skip_digits(p, end);
  }
  if (integer_end == integer && p == fraction) return shape;  // no digit
  const char* first_nonzero = integer;
  while (first_nonzero != integer_end && *first_nonzero == '0') ++first_nonzero;
  if (first_nonzero != integer_end) {
    shape.magnitude = std::min<std::int64_t>(integer_end - first_nonzero, kSaturated);
  } else {
    const char* f = fraction;
    while (f != p && *f == '0') ++f;
    shape.magnitude = -std::min<std::int64_t>(f - fraction, kSaturated);
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !is_digit(*p)) return shape;
    std::int64_t exponent = 0;
    for (; p != end && is_digit(*p); ++p) {
      exponent = std::min(exponent * 10 + (*p - '0'), kSaturated);
    }
    shape.magnitude = saturated_add(shape.magnitude, negative ? -exponent : exponent);
  }
  shape.valid = p == end;
  return shape;
}

}  // namespace

std::string_view trim_blanks(std::string_view cell) {
  std::size_t begin = 0;
  std::size_t end = cell.size();
  while (begin != end && is_blank(cell[begin])) ++begin;
  while (end != begin && is_blank(cell[end - 1])) --end;
  return cell.substr(begin, end - begin);
}

bool is_missing(std::string_view cell) { return cell.empty() || cell == "?" || cell == "NA"; }

std::optional<float> read_measurement(std::string_view cell, bool decimal_comma) {
  if (cell.empty()) return std::nullopt;
  const NumberShape shape = shape_of(cell, decimal_comma);
  if (!shape.valid) return std::nullopt;
  std::string with_point;
  if (shape.mark != nullptr && *shape.mark == ',') {
    with_point.assign(cell);
    with_point[static_cast<std::size_t>(shape.mark - cell.data())] = '.';
    cell = with_point;
  }
  if (cell.front() == '+') cell.remove_prefix(1);  // from_chars takes no plus sign
  float value = 0.0f;
  const auto result = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (shape.magnitude > 0) return std::nullopt;  // beyond the largest float
    return cell.front() == '-' ? -0.0f : 0.0f;
  }
  if (result.ec != std::errc() || result.ptr != cell.data() + cell.size()) return std::nullopt;
  return value;
}

}  // namespace taxweight::datafile::table
