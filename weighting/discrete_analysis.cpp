// The discrete-character analysis: states, codes and the degree from the
// geometric mean of the species per state.
#include "weighting/discrete_analysis.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "weighting/extended.h"
#include "weighting/session.h"

namespace taxweight::weighting {

using console::Line;

void set_discrete_start_values(DiscreteTables& t) {
  for (auto& row : t.mat) row.fill(0.0f);
  t.nomstatus.fill(console::Name{});
  t.nusta = 0;
}

float discrete_degree(DiscreteTables& t, std::int32_t nusta, std::int32_t nuto) {
  // Counts per state; whole numbers, so the single-precision sums are exact.
  for (std::int32_t i = 1; i <= nusta; ++i) {
    float& count = t.somasta[i - 1];
    count = 0.0f;
    for (std::int32_t j = 1; j <= nuto; ++j) count += t.mat[i - 1][j - 1];
  }
  t.prod = 1;
  for (std::int32_t i = 1; i <= nusta; ++i) t.prod *= static_cast<std::int64_t>(t.somasta[i - 1]);
  t.rnusta = static_cast<float>(nusta);
  t.rnuto = static_cast<float>(nuto);

  // g: the exponent 1/nusta is rounded to single precision first (0.33333334
  // for three states), the power taken in double precision.
  const float exponent = (Extended(1) / Extended(t.rnusta)).to_float();
  const float base = static_cast<float>(t.prod);
  t.g = static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));

  // With no species there is nothing to separate or gather.
  if (nuto < 1) return std::numeric_limits<float>::quiet_NaN();

  // D = 5 (n - 2g) / (n - 2), in extended precision, rounded once.
  const Extended n(t.rnuto);
  const Extended numerator = (Extended(t.g) * Extended(-2) + n) * Extended(5);
  return (numerator / (n - Extended(2))).to_float();
}

namespace {

void write_states_box(console::ScreenWriter& out) {
  write_box(out, 59, Line().blanks(1).literal("*").blanks(2)
                         .literal("How many status does this character have in the group?")
                         .blanks(1).literal("*"));
}

void write_too_many_states_box(console::ScreenWriter& out) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(2)
                         .literal("Number of satatus greater than number of species").blanks(2)
                         .literal("*"));
}

void write_state_name_box(console::ScreenWriter& out, std::int32_t k) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(4)
                         .literal("Which status will be identified by the code").integer(k, 2)
                         .blanks(3).literal("*"));
}

// The code box and the confirmation box come once for every species: their
// varying lines are composed in place, the constant one written as it stands.
constexpr std::string_view kIsCorrect = " *          Is correct?  0=No  -  1=Yes               *";
static_assert(kIsCorrect.size() == 1 + 54);

void write_code_box(Session& s, std::int32_t j) {
  write_border(s.out, 54);
  s.out.write_line(s.out.line().blanks(1).literal("*").blanks(1).literal("Code:").blanks(2)
                       .text(s.run.nomcarac.view()).blanks(1).literal("in").blanks(1)
                       .text(s.run.nomuto[j - 1].view()).literal("*"));
  write_border(s.out, 54);
}

void write_code_refused_box(console::ScreenWriter& out) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(1)
                         .literal("This code does not exist!! Enter the correct code").blanks(2)
                         .literal("*"));
}

void write_confirmation_box(Session& s) {
  write_border(s.out, 54);
  s.out.write_line(s.out.line().blanks(1).literal("*").blanks(10).literal("You informed").blanks(1)
                       .text(s.discrete.nomstatus[s.discrete.jcod - 1].view()).blanks(9)
                       .literal("*"));
  s.out.write_line(kIsCorrect);
  write_border(s.out, 54);
}

void write_coding_error_box(console::ScreenWriter& out) {
  write_border(out, 54);
  out.write_line(Line().blanks(1).literal("*").blanks(1)
                     .literal("Errors were detected in the attribution of CODES").blanks(3)
                     .literal("*"));
  out.write_line(Line().blanks(1).literal("*").blanks(1)
                     .literal("of status in relation to species").blanks(19).literal("*"));
  write_border(out, 54);
}

void name_states(Session& s) {
  DiscreteTables& t = s.discrete;
  for (t.k = 1; t.k <= t.nusta; ++t.k) {
    s.out.write_empty_line();
    write_state_name_box(s.out, t.k);
    s.in.read_free_text(t.nomstatus[t.k - 1], "the name of a state");
    s.out.write_empty_line();
  }
}

// One species: a code from 1 to nusta, confirmed. A refused code is asked
// again without the code box; a code not confirmed is shown again, unchanged.
void code_species(Session& s, std::int32_t j) {
  DiscreteTables& t = s.discrete;
  write_code_box(s, j);
  s.in.read_free_integer(t.jcod, "the code of a species");
  while (t.jcod < 1 || t.jcod > t.nusta) {
    write_code_refused_box(s.out);
    s.in.read_free_integer(t.jcod, "the code of a species");
  }
  do {
    t.mat[t.jcod - 1][j - 1] = 1.0f;
    write_confirmation_box(s);
    s.in.read_free_integer(t.inf, "the confirmation of a code");
  } while (t.inf == 0);
}

}  // namespace

DiscreteOutcome run_discrete_analysis(Session& s) {
  DiscreteTables& t = s.discrete;
  write_empty_lines(s.out, 2);
  write_states_box(s.out);
  s.in.read_free_integer(t.nusta, "the number of states of the character");
  if (t.nusta > s.run.nuto) {
    write_too_many_states_box(s.out);
    return DiscreteOutcome::refusal;
  }
  write_empty_lines(s.out, 2);
  name_states(s);
  write_empty_lines(s.out, 2);
  // Each code entry starts from an empty matrix: a refused attempt leaves
  // nothing behind. Only the rows of this character's states are ever read,
  // so only they need clearing.
  for (std::int32_t i = 1; i <= t.nusta; ++i) t.mat[i - 1].fill(0.0f);
  for (s.run.j = 1; s.run.j <= s.run.nuto; ++s.run.j) code_species(s, s.run.j);

  const float d = discrete_degree(t, t.nusta, s.run.nuto);
  if (d < 0.0f || d > 5.0f) {  // NaN fails both tests and goes on to the report
    write_coding_error_box(s.out);
    write_empty_lines(s.out, 2);
    return DiscreteOutcome::refusal;
  }
  s.report.d = d;
  return DiscreteOutcome::degree;
}

}  // namespace taxweight::weighting
