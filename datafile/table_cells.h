// What a table's cell says: a blank-trimmed text, missing data, or a number.
#pragma once

#include <optional>
#include <string_view>

namespace taxweight::datafile::table {

// The cell without the spaces and tabs around it.
std::string_view trim_blanks(std::string_view cell);

// An empty cell, "?" or "NA": no observation, in a column of either kind.
bool is_missing(std::string_view cell);

// The cell as a measurement, when it is one: an optional sign, digits with
// at most one decimal mark ('.', or ',' too when `decimal_comma`), at least
// one digit, and an optional exponent (e or E, an optional sign, digits).
// The value is the nearest float, ties to even, as the dialogue reads a
// measurement; a value below the smallest float rounds to zero, and one
// beyond the largest is not a measurement (no infinity, nor "inf" or "nan").
std::optional<float> read_measurement(std::string_view cell, bool decimal_comma);

}  // namespace taxweight::datafile::table
