// The degree of a discrete character: D = 5 (n - 2g) / (n - 2) from the
// geometric mean g of the numbers of species per state, for n species.
//
// A plain function of the counts: the dialogue and the data files call it
// alike. The names are the domain's; the method's own short names are
//   somasta species_per_state, nuto species, prod product, rnusta
//   state_count, rnuto species_count, g geometric_mean.
#pragma once

#include <cstdint>
#include <span>

namespace taxweight::methods {

// The quantities of the method for one character.
struct DiscreteDegree {
  // The product of the per-state counts, exact while it fits 64 bits (always,
  // for the 100 species of the dialogue); `product_fits` is false beyond, where
  // g comes from the logarithms of the counts instead.
  std::int64_t product = 1;
  bool product_fits = true;
  float state_count = 0.0f;     // the number of states, in single precision
  float species_count = 0.0f;   // the number of species, in single precision
  float geometric_mean = 0.0f;  // of the counts
  float d = 0.0f;               // the degree; NaN for a group without species
  // The method refuses a D below 0 or above 5 (a single state, a state without
  // species); a NaN D is not refused.
  bool refused = false;
};

// D from `species_per_state`, the number of species in each state in code
// order, and `species`, the number of species (their sum, or 0 or less for
// an empty group). Precondition: every count is 0 or more.
DiscreteDegree discrete_degree(std::span<const std::int32_t> species_per_state,
                               std::int32_t species);

}  // namespace taxweight::methods
