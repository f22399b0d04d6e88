// The screens and the closing question of the report.
// Tested in tests/weighting/dialogue_test.cpp, tests/transcripts/.
#include "weighting/report_dialogue.h"

#include "methods/grade_report.h"
#include "weighting/screen_boxes.h"

namespace taxweight::weighting {

using console::Line;

namespace {

// clang-format off
void write_degree_box(console::ScreenWriter& out, float d) {
  // The border is 55 columns wide, one blank and 54 asterisks, and the lines between must add up
  // to the same: 1+7+1+38+1+7 for the title and 1+20+2+4+6+2+20 for D. Changing a text or a field
  // width means rebalancing the blanks or asterisks around it.
  write_border(out, 54);
  out.write_line(Line().blanks(1).asterisks(7).blanks(1)
                     .literal("Degree of Discrimination / Aggregation").blanks(1).asterisks(7));
  out.write_line(Line().blanks(1).asterisks(20).blanks(2).literal("D = ").fixed(d, 6, 4)
                     .blanks(2).asterisks(20));
  write_border(out, 54);
}

// Two lines; the first line of the weight block closes it.
void write_grade_box(console::ScreenWriter& out, const RunState& run, float wd) {
  const int grade = methods::grade_index(wd);
  // Leaving before the border drops the whole box, so a WD without a grade (-1) never indexes
  // `graud`; the weight block that follows still opens with its own border.
  if (grade < 0) return;
  write_border(out, 54);
  out.write_line(Line().blanks(1).literal("*").blanks(11)
                     .text(run.graud[static_cast<std::size_t>(grade)].view()).blanks(11)
                     .literal("*"));
}

void write_weight_block(console::ScreenWriter& out, const methods::Weights& w) {
  write_border(out, 54);
  out.write_line(Line().blanks(1).literal("*").blanks(3)
                     .literal("Weight of Discriminative Potential: WD = ").fixed(w.wd, 4, 2)
                     .blanks(4).literal("*"));
  // The run of blanks before "WA" pads this label to the 41 characters of the WD label, which puts
  // both numbers in the same columns.
  out.write_line(Line().blanks(1).literal("*").blanks(3)
                     .literal("Weight of Aggregate Potential:      WA = ").fixed(w.wa, 4, 2)
                     .blanks(4).literal("*"));
  write_border(out, 54);
}

void write_question_box(console::ScreenWriter& out) {
  // This box is wider than the others: 3 columns, 56 of text and 3 more make 62, the blank and 61
  // asterisks that are the most write_border allows.
  write_box(out, 61, Line().blanks(1).literal("*").blanks(1)
                         .literal("Do you want to analyze another character?  0=Nao - 1=Sim")
                         .blanks(2).literal("*"));
}

void write_character_box(console::ScreenWriter& out, const RunState& run) {
  // The fixed parts take 35 columns, so the right edge meets the 55-column border when the name
  // fills 20.
  write_box(out, 54, Line().blanks(1).literal("*").blanks(3).literal("Analyzed character:")
                         .blanks(1).text(run.nomcarac.view()).blanks(9).literal("*"));
}
// clang-format on

}  // namespace

NextStep run_report(console::ScreenWriter& out, console::AnswerReader& in, const RunState& run,
                    ReportVariant variant, float d, std::int32_t& nova) {
  const methods::Weights weights = methods::compute_weights(d);
  if (variant == ReportVariant::discrete) {
    write_empty_lines(out, 3);
  } else {
    out.write_empty_line();
    write_character_box(out, run);
    out.write_empty_line();
  }
  write_degree_box(out, d);
  out.write_empty_line();
  // The grade comes from the unrounded WD, while the block below prints two decimals; near the
  // limit of a grade the two may seem to disagree.
  write_grade_box(out, run, weights.wd);
  write_weight_block(out, weights);
  write_empty_lines(out, 2);
  for (;;) {
    write_question_box(out);
    // `nova` is not reset before reading, so an answer that leaves it alone repeats the last one:
    // after a 1 from the previous report it goes on to another character, after a rejected 7 it
    // asks again.
    in.read_free_integer(nova, "whether to analyze another character");
    if (nova == 0) return NextStep::finish;
    if (nova == 1) return NextStep::another_character;
    // Any other answer: the discrete report asks again with the question box
    // alone, the continuous one with the weight block before it.
    if (variant == ReportVariant::continuous) {
      write_weight_block(out, weights);
      write_empty_lines(out, 2);
    }
  }
}

}  // namespace taxweight::weighting
