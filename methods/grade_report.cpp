// The weights and the grade of a character.
#include "methods/grade_report.h"

#include "methods/extended.h"

namespace taxweight::methods {

Weights compute_weights(float d) {
  Weights w;
  w.wd = (Extended(d) + Extended(1)).to_float();
  w.wa = (Extended(7) - Extended(w.wd)).to_float();  // from the rounded WD
  return w;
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

}  // namespace taxweight::methods
