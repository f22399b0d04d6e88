// Screen helpers shared by the dialogue's boxes.
#pragma once

#include <cassert>
#include <string_view>

#include "console/screen_writer.h"

namespace taxweight::weighting {

// A border: one blank and `asterisks` asterisks (at most 61), written as it
// stands rather than composed: borders are most of the lines of a report.
inline void write_border(console::ScreenWriter& out, int asterisks) {
  static constexpr std::string_view kWidest =
      " *************************************************************";
  static_assert(kWidest.size() == 1 + 61);
  assert(asterisks >= 0 && asterisks <= 61);
  out.write_line(kWidest.substr(0, 1 + static_cast<std::size_t>(asterisks)));
}

inline void write_empty_lines(console::ScreenWriter& out, int count) {
  for (int i = 0; i < count; ++i) out.write_empty_line();
}

// A box of three lines: a border, `middle`, the same border.
inline void write_box(console::ScreenWriter& out, int asterisks, const console::Line& middle) {
  write_border(out, asterisks);
  out.write_line(middle);
  write_border(out, asterisks);
}

}  // namespace taxweight::weighting
