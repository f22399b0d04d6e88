// Numbers and names as the tables and pictures of weights write them.
#pragma once

#include <string>
#include <string_view>

namespace taxweight::datafile {

// The shortest text that reads back to the same float; "nan" for any NaN,
// "inf" and "-inf" for the infinities.
std::string shortest_text(float value);

// `decimals` decimals by the fixed-point rule of the dialogue's report, so
// that a D reads the same on both roads: "2.9572", "NaN".
std::string fixed_text(float value, int decimals);

}  // namespace taxweight::datafile
