// The state of one run of the dialogue: the run state of the driver, the
// tables of both analyses and the degree with its weights.
//
// Every table has a fixed size and lives for the whole run; a Session is
// allocated once before the first screen and nothing is allocated after.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/answer_reader.h"
#include "console/fixed_text.h"
#include "console/screen_writer.h"
#include "weighting/continuous_analysis.h"
#include "weighting/discrete_analysis.h"
#include "weighting/grade_report.h"

namespace taxweight::weighting {

using console::Name;

inline constexpr std::int32_t kMaxSpecies = 100;  // the size of the species table

// Mode, species and current character: set by the driver, read by the rest.
struct RunState {
  std::int32_t tipo = 0;  // 1 discrete variables, 2 continuous variables
  std::int32_t nuto = 0;  // number of species
  std::array<Name, kMaxSpecies> nomuto{};
  std::int32_t j = 0;     // the species being named
  Name nomcarac{};        // the current character
  console::FixedText<1> bra{};  // one blank
  std::array<console::FixedText<30>, 5> graud{};
  std::int32_t icod = 0;  // the closing answer
};

struct Session {
  Session(console::ScreenWriter& writer, console::AnswerReader& reader) : out(writer), in(reader) {}

  console::ScreenWriter& out;
  console::AnswerReader& in;
  RunState run;
  Report report;
  DiscreteTables discrete;
  ContinuousTables continuous;
};

// Screen helpers shared by the dialogue's boxes.
// A border: one blank and `asterisks` asterisks (at most 61), written as it
// stands rather than composed: borders are most of the lines of a report.
inline void write_border(console::ScreenWriter& out, int asterisks) {
  static constexpr std::string_view kWidest =
      " *************************************************************";
  static_assert(kWidest.size() == 1 + 61);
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
