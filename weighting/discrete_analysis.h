// The analysis of a discrete character: states named, every species coded and
// confirmed, and D = 5 (n - 2g) / (n - 2) from the geometric mean g of the
// numbers of species per state, for n species.
#pragma once

#include <array>
#include <cstdint>

#include "console/fixed_text.h"

namespace taxweight::weighting {

struct Session;

inline constexpr std::int32_t kMaxStates = 100;  // never more states than species

struct DiscreteTables {
  std::int32_t nusta = 0;  // number of states of the current character
  std::array<console::Name, kMaxStates> nomstatus{};
  std::int32_t k = 0;      // the state being named
  // mat[i - 1][j - 1] is 1 when species j has code i for the current character.
  std::array<std::array<float, kMaxStates>, kMaxStates> mat{};
  std::int32_t jcod = 0;   // the code typed for the current species
  std::int32_t inf = 0;    // the answer to the confirmation
  std::array<float, kMaxStates> somasta{};  // species per state
  // The product of the counts. It leaves the 32-bit range from 59 species on
  // (19 states of 3 and one of 2 give 2,324,522,934); for 100 species it
  // always fits 64 bits.
  std::int64_t prod = 1;
  float rnusta = 0.0f;
  float rnuto = 0.0f;
  float g = 0.0f;          // geometric mean of the counts
};

enum class DiscreteOutcome { degree, refusal };

// Before the first discrete character: empty code matrix, blank state names,
// no states.
void set_discrete_start_values(DiscreteTables& tables);

// D from the code matrix of `nusta` states and `nuto` species, in the order
// and precision of the method; the intermediate values stay in `tables`.
// A group without species has no degree: NaN.
float discrete_degree(DiscreteTables& tables, std::int32_t nusta, std::int32_t nuto);

// The dialogue of one discrete character. Ends with D in the session's report,
// or with a refusal whose boxes have been written.
DiscreteOutcome run_discrete_analysis(Session& session);

}  // namespace taxweight::weighting
