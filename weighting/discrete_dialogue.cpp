// The screens and answers of a discrete character.
// Tested in tests/weighting/dialogue_test.cpp, tests/transcripts/.
#include "weighting/discrete_dialogue.h"

#include <span>
#include <string_view>

#include "methods/discrete_analysis.h"
#include "weighting/screen_boxes.h"

namespace taxweight::weighting {

using console::Line;

void set_discrete_start_values(DiscreteTables& t) {
  for (auto& row : t.mat) row.fill(0.0f);
  t.nomstatus.fill(text::Name{});
  t.nusta = 0;
}

namespace {

// clang-format off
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

void write_code_box(console::ScreenWriter& out, const RunState& run, std::int32_t j) {
  write_border(out, 54);
  out.write_line(out.line().blanks(1).literal("*").blanks(1).literal("Code:").blanks(2)
                     .text(run.nomcarac.view()).blanks(1).literal("in").blanks(1)
                     .text(entry(run.nomuto, j).view()).literal("*"));
  write_border(out, 54);
}

void write_code_refused_box(console::ScreenWriter& out) {
  write_box(out, 54, Line().blanks(1).literal("*").blanks(1)
                         .literal("This code does not exist!! Enter the correct code").blanks(2)
                         .literal("*"));
}

void write_confirmation_box(console::ScreenWriter& out, const text::Name& state) {
  write_border(out, 54);
  out.write_line(out.line().blanks(1).literal("*").blanks(10).literal("You informed").blanks(1)
                     .text(state.view()).blanks(9).literal("*"));
  out.write_line(kIsCorrect);
  write_border(out, 54);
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
// clang-format on

void name_states(console::ScreenWriter& out, console::AnswerReader& in, DiscreteTables& t) {
  for (t.k = 1; t.k <= t.nusta; ++t.k) {
    out.write_empty_line();
    write_state_name_box(out, t.k);
    in.read_free_text(entry(t.nomstatus, t.k), "the name of a state");
    out.write_empty_line();
  }
}

// One species: a code from 1 to nusta, confirmed. A refused code is asked
// again without the code box; a code not confirmed is shown again, unchanged.
void code_species(console::ScreenWriter& out, console::AnswerReader& in, const RunState& run,
                  DiscreteTables& t, std::int32_t j) {
  write_code_box(out, run, j);
  in.read_free_integer(t.jcod, "the code of a species");
  while (t.jcod < 1 || t.jcod > t.nusta) {
    write_code_refused_box(out);
    in.read_free_integer(t.jcod, "the code of a species");
  }
  do {
    entry(entry(t.mat, t.jcod), j) = 1.0f;
    write_confirmation_box(out, entry(t.nomstatus, t.jcod));
    in.read_free_integer(t.inf, "the confirmation of a code");
  } while (t.inf == 0);
}

// The number of species in each state, from the code matrix. Only the rows of
// this character's states are read.
std::span<const std::int32_t> count_species_per_state(DiscreteTables& t, std::int32_t nuto) {
  if (t.nusta < 1) return {};
  for (std::int32_t i = 1; i <= t.nusta; ++i) {
    std::int32_t& count = entry(t.somasta, i);
    count = 0;
    const auto& row = entry(t.mat, i);
    for (std::int32_t j = 1; j <= nuto; ++j) count += entry(row, j) != 0.0f ? 1 : 0;
  }
  return std::span<const std::int32_t>(t.somasta).first(static_cast<std::size_t>(t.nusta));
}

}  // namespace

std::optional<float> run_discrete_analysis(console::ScreenWriter& out, console::AnswerReader& in,
                                           const RunState& run, DiscreteTables& t) {
  write_empty_lines(out, 2);
  write_states_box(out);
  in.read_free_integer(t.nusta, "the number of states of the character");
  if (t.nusta > run.nuto) {
    write_too_many_states_box(out);
    return std::nullopt;
  }
  write_empty_lines(out, 2);
  name_states(out, in, t);
  write_empty_lines(out, 2);
  // Each code entry starts from an empty matrix: a refused attempt leaves
  // nothing behind. Only the rows of this character's states are ever read,
  // so only they need clearing.
  for (std::int32_t i = 1; i <= t.nusta; ++i) entry(t.mat, i).fill(0.0f);
  for (std::int32_t j = 1; j <= run.nuto; ++j) code_species(out, in, run, t, j);

  const methods::DiscreteDegree degree =
      methods::discrete_degree(count_species_per_state(t, run.nuto), run.nuto);
  if (degree.refused) {
    write_coding_error_box(out);
    write_empty_lines(out, 2);
    return std::nullopt;
  }
  return degree.d;
}

}  // namespace taxweight::weighting
