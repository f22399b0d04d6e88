// The geometry and colours of the picture of the weights (weights_svg,
// writers.h), for the picture's tests.
#pragma once

#include <string_view>

#include "weigh/weighed_study.h"

namespace taxweight::datafile {

// The geometry of the weights chart, in pixels of the SVG.
struct ChartLayout {
  static constexpr double kScale = 100.0;  // pixels for one unit of D
  static constexpr double kRow = 24.0;     // height of a character's row
  static constexpr double kBar = 14.0;     // height of its bar
};

// The colours of the bars, as #rrggbb.
inline constexpr std::string_view kDiscreteColour = "#0072b2";
inline constexpr std::string_view kContinuousColour = "#d55e00";

}  // namespace taxweight::datafile
