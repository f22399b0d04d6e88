// The screens and answers of a measured character.
// Tested in tests/weighting/dialogue_test.cpp, tests/transcripts/.
#include "weighting/continuous_dialogue.h"

#include <span>

#include "methods/continuous_analysis.h"
#include "weighting/screen_boxes.h"

namespace taxweight::weighting {

using console::Line;

namespace {

// clang-format off
void write_specimens_box(console::ScreenWriter& out, const RunState& run) {
  write_border(out, 54);
  // One character shorter than its borders.
  out.write_line(Line().blanks(1).literal("*").blanks(3)
                     .literal("How many specimens of each species analyzed? ").blanks(3)
                     .literal("*"));
  // The closing border follows the text of run.bra on the same line, so it is composed here and
  // not by write_border.
  out.write_line(Line().text(run.bra.view()).asterisks(54));
}

// Shows the two numbers with which a table of the studentized range is entered: the treatments and
// the residual degrees of freedom. For 3 species of 4 specimens they are 3 and 3 * (4 - 1) = 9.
void write_tukey_box(console::ScreenWriter& out, const RunState& run, std::int32_t glres) {
  write_border(out, 54);
  out.write_line(Line().blanks(1).literal("*").blanks(1)
                     .literal("Inform the table value of 'q' of the Tukey Test").blanks(4)
                     .literal("*"));
  out.write_line(Line().blanks(1).literal("*").blanks(1).literal("Treatments =")
                     .integer(run.nuto, 3).blanks(7).literal("-").blanks(7)
                     .literal("Residual df =").integer(glres, 4).blanks(4).literal("*"));
  write_border(out, 54);
}

void write_data_box(console::ScreenWriter& out, const RunState& run) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(10).literal("ENTER THE DATA OF ")
                         .integer(run.nuto, 3).blanks(1).literal("SAMPLES").blanks(9)
                         .literal("*"));
}

// The specimen box comes once for every measurement: its middle line is
// composed in place.
void write_specimen_box(console::ScreenWriter& out, const RunState& run, std::int32_t i,
                        std::int32_t j) {
  write_border(out, 58);
  out.write_line(out.line().blanks(1).literal("*").literal("  Enter specimen data")
                     .integer(i, 2).literal(" of species ").text(entry(run.nomuto, j).view())
                     .blanks(1).literal("*"));
  write_border(out, 58);
}
// clang-format on

}  // namespace

// Each answer is stored in `t` as it is read, and the analysis runs once the last measurement is
// in. Only D is returned; the sums and means of the species are left in t.somac and t.mediacol.
float run_continuous_analysis(console::ScreenWriter& out, console::AnswerReader& in,
                              const RunState& run, ContinuousTables& t) {
  const std::int32_t nuto = run.nuto;
  out.write_empty_line();
  write_specimens_box(out, run);
  // Must be answered before the Tukey box is written, which shows the residual degrees of freedom
  // that follow from it; the loop over the measurements needs it too.
  in.read_fixed_integer(t.nex, "the number of specimens of each species");
  out.write_empty_line();
  write_tukey_box(out, run, methods::degrees_of_freedom(nuto, t.nex).residual);
  in.read_free_real(t.qtukey, "the table value q of the Tukey test");
  write_empty_lines(out, 2);
  write_data_box(out, run);
  write_empty_lines(out, 2);
  // i and j count from 1, as the boxes show them and as entry() is given them. All specimens of
  // one species are asked for before the next species begins.
  for (std::int32_t j = 1; j <= nuto; ++j) {
    auto& specimens = entry(*t.dadox, j);
    for (std::int32_t i = 1; i <= t.nex; ++i) {
      write_specimen_box(out, run, i, j);
      in.read_free_real(entry(specimens, i), "a measurement");
      out.write_empty_line();
    }
  }

  // Species j's measurements are the first nex cells of its row.
  const std::size_t species = nuto > 0 ? static_cast<std::size_t>(nuto) : 0;
  // A count of zero or less becomes 0 before it is made unsigned, where a negative one would turn
  // into a huge length. The loops above then ask for nothing, and the spans are empty.
  const std::size_t specimens = t.nex > 0 ? static_cast<std::size_t>(t.nex) : 0;
  // Views into t.dadox, not copies, and counted from 0: species 1 of the dialogue is rows[0].
  std::array<std::span<const float>, table_size(kMaxSpecies)> rows;
  for (std::size_t j = 0; j < species; ++j)
    rows[j] = std::span<const float>((*t.dadox)[j]).first(specimens);
  // The counts go in as they were answered, even when zero or less; only the spans are cut to the
  // lengths limited above.
  const methods::MeasuredCharacter character{
      nuto, t.nex, t.qtukey, std::span<const std::span<const float>>(rows).first(species)};
  // The output spans cover just the first `species` cells, so the analysis is given no access to
  // the rest of either table.
  return methods::continuous_degree(character, std::span<float>(t.somac).first(species),
                                    std::span<float>(t.mediacol).first(species))
      .d;
}

}  // namespace taxweight::weighting
