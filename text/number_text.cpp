// Shortest, six-digit and fixed-point texts of single-precision numbers.
// Tested in tests/weigh/weigh_test.cpp.
#include "text/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "text/field_rules.h"

namespace taxweight::text {

std::string shortest_text(float value) {
  if (std::isnan(value)) return "nan";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string readable_text(float value) {
  if (std::isnan(value)) return "nan";
  // The float's own value, exact in double, rounded once to six digits;
  // to_chars, unlike printf, writes a point whatever the locale.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                    std::chars_format::general, 6);
  return std::string(text, result.ptr);
}

std::string fixed_text(float value, int decimals) {
  char field[24];
  render_fixed(value, static_cast<int>(sizeof field), decimals, field);
  std::string_view text(field, sizeof field);
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  return std::string(text);
}

std::string with_decimal_comma(std::string number) {
  std::replace(number.begin(), number.end(), '.', ',');
  return number;
}

}  // namespace taxweight::text
