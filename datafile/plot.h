// Pictures of the weights: one self-contained SVG with the weights chart of
// every character and a panel for each measured one.
#pragma once

#include <string>
#include <string_view>

#include "datafile/exports.h"
#include "datafile/weigh.h"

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

// The SVG document: the chart of D in `order`, one bar per character from 0
// on a 0 to 5 axis over the five grade bands, then one panel per weighed
// continuous character: each species' mean with an interval as long as the
// least significant difference centred on it (two means differ when their
// intervals do not meet), and its letters. No scripts, fonts or files from
// elsewhere. Each bar is a <rect class="bar"> with its D in data-d.
std::string weights_svg(const WeighedStudy& study, RowOrder order, std::string_view title);

}  // namespace taxweight::datafile
