// The grade and weight report of one character.
#include "weighting/grade_report.h"

#include "weighting/extended.h"
#include "weighting/session.h"

namespace taxweight::weighting {

using console::Line;

void compute_weights(Report& report) {
  report.wd = (Extended(report.d) + Extended(1)).to_float();
  report.wa = (Extended(7) - Extended(report.wd)).to_float();  // from the rounded WD
}

int grade_index(float wd) {
  // Ordered comparisons on the stored WD: a whole-number D falls in the lower
  // grade, and NaN in none.
  if (1.0f <= wd && wd <= 2.0f) return 0;
  if (2.0f < wd && wd <= 3.0f) return 1;
  if (3.0f < wd && wd <= 4.0f) return 2;
  if (4.0f < wd && wd <= 5.0f) return 3;
  if (5.0f < wd && wd <= 6.0f) return 4;
  return -1;
}

namespace {

void write_degree_box(console::ScreenWriter& out, float d) {
  write_border(out, 54);
  out.write_line(Line().blanks(1).asterisks(7).blanks(1)
                     .literal("Degree of Discrimination / Aggregation").blanks(1).asterisks(7));
  out.write_line(Line().blanks(1).asterisks(20).blanks(2).literal("D = ").fixed(d, 6, 4)
                     .blanks(2).asterisks(20));
  write_border(out, 54);
}

// Two lines; the first line of the weight block closes it.
void write_grade_box(Session& s) {
  const int grade = grade_index(s.report.wd);
  if (grade < 0) return;
  write_border(s.out, 54);
  s.out.write_line(Line().blanks(1).literal("*").blanks(11).text(s.run.graud[grade].view())
                       .blanks(11).literal("*"));
}

void write_weight_block(Session& s) {
  write_border(s.out, 54);
  s.out.write_line(Line().blanks(1).literal("*").blanks(3)
                       .literal("Weight of Discriminative Potential: WD = ").fixed(s.report.wd, 4, 2)
                       .blanks(4).literal("*"));
  s.out.write_line(Line().blanks(1).literal("*").blanks(3)
                       .literal("Weight of Aggregate Potential:      WA = ").fixed(s.report.wa, 4, 2)
                       .blanks(4).literal("*"));
  write_border(s.out, 54);
}

void write_question_box(console::ScreenWriter& out) {
  write_box(out, 61, Line().blanks(1).literal("*").blanks(1)
                         .literal("Do you want to analyze another character?  0=Nao - 1=Sim")
                         .blanks(2).literal("*"));
}

void write_character_box(Session& s) {
  write_box(s.out, 54, Line().blanks(1).literal("*").blanks(3).literal("Analyzed character:")
                           .blanks(1).text(s.run.nomcarac.view()).blanks(9).literal("*"));
}

}  // namespace

NextStep run_report(Session& s, ReportVariant variant) {
  compute_weights(s.report);
  if (variant == ReportVariant::discrete) {
    write_empty_lines(s.out, 3);
  } else {
    s.out.write_empty_line();
    write_character_box(s);
    s.out.write_empty_line();
  }
  write_degree_box(s.out, s.report.d);
  s.out.write_empty_line();
  write_grade_box(s);
  write_weight_block(s);
  write_empty_lines(s.out, 2);
  for (;;) {
    write_question_box(s.out);
    s.in.read_free_integer(s.report.nova, "whether to analyze another character");
    if (s.report.nova == 0) return NextStep::finish;
    if (s.report.nova == 1) return NextStep::another_character;
    // Any other answer: the discrete report asks again with the question box
    // alone, the continuous one with the weight block before it.
    if (variant == ReportVariant::continuous) {
      write_weight_block(s);
      write_empty_lines(s.out, 2);
    }
  }
}

}  // namespace taxweight::weighting
