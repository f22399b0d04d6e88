// Shortest and fixed-point texts of single-precision numbers.
#include "datafile/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "console/screen_writer.h"

namespace taxweight::datafile {

std::string shortest_text(float value) {
  // Tested first because to_chars may put a sign on a NaN.
  if (std::isnan(value)) return "nan";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating null, so result.ptr marks the end.
  return std::string(text, result.ptr);
}

std::string fixed_text(float value, int decimals) {
  char field[24];
  console::render_fixed(value, static_cast<int>(sizeof field), decimals, field);
  std::string_view text(field, sizeof field);
  // Leading padding goes; for an all-blank field npos is cut to 24, which leaves an empty text.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  return std::string(text);
}

}  // namespace taxweight::datafile
