// The weights and the grade of a character.
// Tested in tests/methods/methods_test.cpp, tests/sweep/sweep_adapter.cpp.
#include "methods/grade_report.h"

#include "methods/extended.h"

namespace taxweight::methods {

Weights compute_weights(float d) {
  Weights w;
  w.wd = (Extended(d) + Extended(1)).to_float();
  w.wa = (Extended(7) - Extended(w.wd)).to_float();  // from the rounded WD
  return w;
}

namespace {

// Ordered comparisons on the WD: a whole-number D falls in the lower grade,
// and NaN in none.
template <typename Number>
int grade_of(Number wd) {
  if (Number(1) <= wd && wd <= Number(2)) return 0;
  if (Number(2) < wd && wd <= Number(3)) return 1;
  if (Number(3) < wd && wd <= Number(4)) return 2;
  if (Number(4) < wd && wd <= Number(5)) return 3;
  if (Number(5) < wd && wd <= Number(6)) return 4;
  return -1;
}

}  // namespace

int grade_index(float wd) { return grade_of(wd); }  // the stored WD

WeightsInDouble weights_in_double(double d) {
  const double wd = d + 1.0;
  const double wa = 7.0 - wd;
  return {{static_cast<float>(wd), static_cast<float>(wa)}, grade_of(wd)};
}

}  // namespace taxweight::methods
