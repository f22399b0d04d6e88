// What a table's cell says: a blank-trimmed text, missing data, or a number.
#pragma once

#include <optional>
#include <string_view>

namespace taxweight::datafile::table {

// The cell without the spaces and tabs around it.
inline std::string_view trim_blanks(std::string_view cell) {
  std::size_t begin = 0;
  std::size_t end = cell.size();
  while (begin != end && (cell[begin] == ' ' || cell[begin] == '\t')) ++begin;
  while (end != begin && (cell[end - 1] == ' ' || cell[end - 1] == '\t')) --end;
  return cell.substr(begin, end - begin);
}

// An empty cell, "?" or "NA": no observation, in a column of either kind.
inline bool is_missing(std::string_view cell) { return cell.empty() || cell == "?" || cell == "NA"; }

// How a measurement is converted: plain decimals in one pass where that is
// exact, the rest by std::from_chars; or everything by std::from_chars (the
// tests hold the two to the same bits).
enum class DecimalReading { one_pass_when_plain, from_chars_only };

// The cell as a measurement, when it is one: an optional sign, digits with
// at most one decimal mark ('.', or ',' too when `decimal_comma`), at least
// one digit, and an optional exponent (e or E, an optional sign, digits).
// The value is the nearest float, ties to even, as the dialogue reads a
// measurement; a value below the smallest float rounds to zero, and one
// beyond the largest is not a measurement (no infinity, nor "inf" or "nan").
std::optional<float> read_measurement(std::string_view cell, bool decimal_comma,
                                      DecimalReading reading = DecimalReading::one_pass_when_plain);

}  // namespace taxweight::datafile::table
