// What a table's cell says: a blank-trimmed text, missing data, or a number.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/plain_decimal.h"

namespace taxweight::datafile::table {

// The cell without the spaces and tabs around it.
inline std::string_view trim_blanks(std::string_view cell) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (cell.empty() || (!blank(cell.front()) && !blank(cell.back())))
    return cell;  // as libcsv leaves most
  std::size_t begin = 0;
  std::size_t end = cell.size();
  while (begin != end && (cell[begin] == ' ' || cell[begin] == '\t')) ++begin;
  while (end != begin && (cell[end - 1] == ' ' || cell[end - 1] == '\t')) --end;
  return cell.substr(begin, end - begin);
}

// An empty cell, "?" or "NA": no observation, in a column of either kind.
inline bool is_missing(std::string_view cell) {
  return cell.empty() || cell == "?" || cell == "NA";
}

// The cell as a measurement, when it is one: an optional sign, digits with
// at most one decimal mark ('.', or ',' too when `decimal_comma`), at least
// one digit, and an optional exponent (e or E, an optional sign, digits).
// The value is std::from_chars', the nearest float, ties to even, as the
// dialogue reads a measurement; a value below the smallest float rounds to
// zero, and one beyond the largest is not a measurement (no infinity, nor
// "inf" or "nan").
std::optional<float> read_measurement(std::string_view cell, bool decimal_comma);

// The common measurement, inline: a plain decimal of at most 9 digits
// (console/plain_decimal.h), with '.' or, when `decimal_comma`, ',' as its
// mark; nothing for any other cell, which read_measurement reads to the same
// value when it is a measurement.
inline std::optional<float> read_plain_measurement(std::string_view cell, bool decimal_comma) {
  const char* const end = cell.data() + cell.size();
  float value = 0.0f;
  const char* const stop =
      text::read_plain_decimal(cell.data(), end, value, decimal_comma ? ',' : '.');
  if (stop == nullptr || stop != end) return std::nullopt;
  return value;
}

// A character cell's value as the reader keeps it: a measurement (finite),
// or one of two NaNs that say why there is none.
inline constexpr std::uint32_t kMissingBits = 0x7fc00000u;  // missing data
inline constexpr std::uint32_t kTextBits = 0x7fc00001u;     // a text that is not a number
inline bool is_missing_value(float value) {
  return std::bit_cast<std::uint32_t>(value) == kMissingBits;
}
inline bool is_text_value(float value) { return std::bit_cast<std::uint32_t>(value) == kTextBits; }

// The value of a cell that is not a plain decimal.
float other_cell_value(std::string_view cell, bool decimal_comma);

// The value of a trimmed cell: its measurement, or missing data ("", "?",
// "NA"), or a text.
inline float cell_value(std::string_view cell, bool decimal_comma) {
  if (const std::optional<float> value = read_plain_measurement(cell, decimal_comma)) return *value;
  return other_cell_value(cell, decimal_comma);
}

}  // namespace taxweight::datafile::table
