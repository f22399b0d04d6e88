// Numbers as the tables and pictures of weights write them.
#pragma once

#include <string>
#include <string_view>

namespace taxweight::text {

// The shortest text that reads back to the same float; "nan" for any NaN,
// "inf" and "-inf" for the infinities.
std::string shortest_text(float value);

// Six significant digits, as printf's %.6g writes them, for a reader: a mean
// of 5.006 rather than the float's 5.0059996. "nan", "inf" and "-inf" as
// shortest_text.
std::string readable_text(float value);

// `decimals` decimals by the fixed-point rule of the dialogue's report, so
// that a D reads the same on both roads: "2.9572", "NaN".
std::string fixed_text(float value, int decimals);

// `number` with a decimal comma in place of its decimal point, for the
// locales that write 2,5 (CSV with --decimal-comma).
std::string with_decimal_comma(std::string number);

}  // namespace taxweight::text
