// One pass over each pair of count classes for both questions the
// Tukey-Kramer form asks of a character's means: how many pairs are alike
// (the method's count, methods/pair_sweep.h) and how near any pair lies to
// its own lsd (the rounding-sensitive note, methods/nearest_pair.h). The
// two-pointer run of the partners alike with a mean ends where the pair
// nearest its lsd is looked for, so the same pointers serve both.
// Tested in tests/methods/pair_sweep_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "methods/pair_lsd.h"
#include "methods/sorted_means.h"

namespace taxweight::methods {

struct ClassPasses {
  // The pairs of finite means alike, as pairs_alike_by_classes counts them
  // without the infinite means.
  std::int64_t finite_alike = 0;
  // The least lsd_distance of a pair of a species of class a and one of
  // class b, a <= b, at [a * classes + b]; infinity when no pair of the two
  // classes has one (an lsd that is not positive and finite).
  std::size_t classes = 0;
  std::vector<double> least_of;
};

// Both from the finite means sorted ascending (means_by_value) under the
// lsd of each pair of count classes. Precondition: lsd.classes() > 0.
ClassPasses class_passes(const std::vector<SortedMean>& finite, const PairLsd& lsd);

}  // namespace taxweight::methods
