// What a table's cell says: a blank-trimmed text, missing data, or a number.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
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

// Whether two cells hold the same bytes, as == says, without a call for
// the short cells of species names: eight bytes at a time, the last eight
// overlapping those before them.
inline bool same_cell(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n < 8) return a == b;
  const auto word = [](const char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    if (word(a.data() + i) != word(b.data() + i)) return false;
  }
  return word(a.data() + n - 8) == word(b.data() + n - 8);
}

// The tokens a table's options add to those of missing data (--missing):
// cells equal to one of them, byte for byte once trimmed, as R's na.strings
// compares them. A token that reads as a number ("-999") makes such cells
// missing too, and no other: "-999.0" stays a measurement.
using MissingTokens = std::span<const std::string>;

// An empty cell, "?", "NA" or one of `tokens`: no observation, in a column
// of either kind.
inline bool is_missing(std::string_view cell, MissingTokens tokens = {}) {
  if (cell.empty() || cell == "?" || cell == "NA") return true;
  for (const std::string& token : tokens) {
    if (cell == token) return true;
  }
  return false;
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

inline float missing_value() { return std::bit_cast<float>(kMissingBits); }

// The value of a cell that is not a plain decimal.
float other_cell_value(std::string_view cell, bool decimal_comma, MissingTokens tokens = {});

// The value of a plain decimal cell, `value` as read: missing data when it
// is one of `tokens`.
inline float plain_cell_value(std::string_view cell, float value, MissingTokens tokens) {
  return tokens.empty() || !is_missing(cell, tokens) ? value : missing_value();
}

// The value of a trimmed cell: its measurement, or missing data ("", "?",
// "NA", `tokens`), or a text.
inline float cell_value(std::string_view cell, bool decimal_comma, MissingTokens tokens = {}) {
  if (const std::optional<float> value = read_plain_measurement(cell, decimal_comma))
    return plain_cell_value(cell, *value, tokens);
  return other_cell_value(cell, decimal_comma, tokens);
}

}  // namespace taxweight::datafile::table
