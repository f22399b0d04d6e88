// What a table's cell says: a blank-trimmed text, missing data, or a number.
#pragma once

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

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

// The common measurement, inline: a cell that from_chars reads whole and
// within range, unsigned or negative, with no decimal comma; nothing for
// any other cell, which read_measurement then reads after trimming (it
// reads this one to the same value).
inline std::optional<float> read_plain_measurement(std::string_view cell, bool decimal_comma) {
  if (cell.empty()) return std::nullopt;
  const char* const first = cell.data();
  const char* const end = first + cell.size();
  const char lead = *first == '-' && cell.size() > 1 ? first[1] : *first;
  if (!((lead >= '0' && lead <= '9') || lead == '.')) return std::nullopt;
  if (decimal_comma && std::memchr(first, ',', cell.size()) != nullptr) return std::nullopt;
  float value = 0.0f;
  const auto result = std::from_chars(first, end, value);
  if (result.ptr != end || result.ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace taxweight::datafile::table
