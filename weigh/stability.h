// How much a character's weight would move with another sample: for a
// measured character, D again on resamples of its specimens (each species'
// specimens drawn with replacement, its count kept, so that the design and q
// stay those of the sample); for a discrete one, whose data are species, D
// again with each species in turn left out. D is computed by the method
// itself each time; the summaries of those D are statistics in double
// precision.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace taxweight::datafile {

struct Stability {
  std::int64_t samples = 0;  // resamples, or species left out in turn
  double low = 0.0;          // the 2.5% point of their D (the smallest, left out in turn)
  double high = 0.0;         // the 97.5% point (the largest)
  double grade_kept = 0.0;   // the share of them whose grade is the observed one
};

// `replicates` resamples of the measurements `rows` (one a species, each with
// at least one), weighed with `q` as the method weighs the sample: by its
// single-precision steps, with equal counts, or by the Tukey-Kramer form when
// they differ. Stream `stream` of `seed` draws the specimens, so that the
// result is the same for every number of threads. `grade` is the observed one.
Stability bootstrap_measured(std::span<const std::span<const float>> rows, float q,
                             std::int64_t replicates, std::uint64_t seed, std::uint64_t stream,
                             int grade);

// D with each species in turn left out, from the species per state of the
// character (`species_per_state`, each at least 1): a species of a state of s
// species leaves s - 1 there. `grade` is the observed one.
Stability leave_one_out_discrete(std::span<const std::int32_t> species_per_state, int grade);

// The grade of a degree, -1 for none (NaN). An observed grade of -1 is kept
// by no sample.
int grade_of(float d);

}  // namespace taxweight::datafile
