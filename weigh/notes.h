// What the weighing says of a character besides its D: the species it
// leaves out and why, its design, and where single precision decides.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "methods/class_passes.h"
#include "methods/pair_lsd.h"
#include "methods/sorted_means.h"
#include "study/study.h"
#include "weigh/weighed_study.h"

namespace taxweight::datafile {

// A number in the short form of the notes: 1.234 or 1.2e-05.
std::string short_number(double value);

// The species a discrete character leaves out, by reason, each reason with
// its count and the first five species: "left out: 2 polymorphic cells
// (Apis mellifera, Bombus terrestris), 1 missing (Melipona)".
std::string left_out_note(const Study& study, const DiscreteData& data);

// The species of a continuous character without a measurement, the first
// five by name.
std::string unmeasured_note(const Study& study, std::span<const std::int32_t> counts);

// "specimens per species 10–14".
std::string specimen_range_note(std::size_t fewest, std::size_t most);

// The species by mean, their letters and the pairs that differ, for the
// means of the measured species (indices into `means`) and the least
// significant difference of each pair of them.
Comparisons compare_means(std::span<const float> means, const methods::PairLsd& lsd);

// The analysis again in double precision, from the same measurements, and
// the notes where it disagrees with the method's single precision: another
// residual mean square (by more than 1%, or a NaN or infinity from
// overflow), another D (set in `w.d_in_double`), or a pair of means within
// 0.1% of its least significant difference. Beyond the designs the
// dialogue holds (methods/design_limits.h), the notes of another residual
// mean square and another D name --precision double.
// `rows` are the measurements of the measured species, `means` the
// method's means of them, `lsd` its least significant differences, and
// `species` their indices into the study, for the names.
struct MethodResult {
  std::span<const std::span<const float>> rows;
  std::span<const float> means;
  std::span<const std::size_t> species;
  const methods::PairLsd& lsd;
  float residual_mean_square = 0.0f;
  float d = 0.0f;
  // The means sorted by the method's count (methods::means_by_value), or
  // none: sorted again.
  const methods::MeansByValue* sorted = nullptr;
  // With `sorted`, the passes of the method's count over the count classes,
  // or none.
  const methods::ClassPasses* passes = nullptr;
};
void precision_notes(CharacterWeight& w, const Study& study, const MethodResult& method);
// Only the note of the pair within 0.1% of its least significant
// difference: for an analysis in double precision, which has no other
// precision to be checked against.
void nearest_pair_note(CharacterWeight& w, const Study& study, const MethodResult& method);

}  // namespace taxweight::datafile
