// The dialogue of a discrete character: its states named, every species
// coded and each code confirmed, then the degree from the counts per state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/answer_reader.h"
#include "console/screen_writer.h"
#include "text/fixed_text.h"
#include "weighting/run_state.h"
#include "weighting/tables.h"

namespace taxweight::weighting {

struct DiscreteTables {
  std::int32_t nusta = 0;  // number of states of the current character
  std::array<text::Name, table_size(kMaxStates)> nomstatus{};
  std::int32_t k = 0;  // the state being named
  // The code matrix: entry(entry(mat, i), j) is 1 when species j has code i.
  std::array<std::array<float, table_size(kMaxSpecies)>, table_size(kMaxStates)> mat{};
  std::int32_t jcod = 0;  // the code typed for the current species
  std::int32_t inf = 0;   // the answer to the confirmation
  std::array<std::int32_t, table_size(kMaxStates)> somasta{};  // species per state
};

// Before the first discrete character: empty code matrix, blank state names,
// no states.
void set_discrete_start_values(DiscreteTables& tables);

// The dialogue of one discrete character of the group in `run`. Returns D,
// or nothing after a refusal (too many states, or a D outside 0 to 5) whose
// boxes have been written.
std::optional<float> run_discrete_analysis(console::ScreenWriter& out, console::AnswerReader& in,
                                           const RunState& run, DiscreteTables& tables);

}  // namespace taxweight::weighting
