// The grade and the weights of a character from its degree of discrimination
// / aggregation D: WD = D + 1 and WA = 7 - WD, and one of five grades.
#pragma once

#include <string_view>

namespace taxweight::methods {

// The five grade texts, from very aggregative to very discriminative.
inline constexpr std::string_view kGrades[5] = {
    "Very aggregative character", "Aggregative character", "Moderate  character",
    "Discriminative character", "Very discriminative character"};

struct Weights {
  float wd = 0.0f;  // weight of discriminative potential
  float wa = 0.0f;  // weight of aggregate potential
};

// WD and WA from D, each rounded to single precision on store.
Weights compute_weights(float d);

// The entry of kGrades (0 to 4) that the stored WD falls in, or -1 when it
// lies outside 1 to 6 or is NaN.
int grade_index(float wd);

// The weights and the grade of a D of double precision, every step in
// double precision: the weights stored in single precision only to be
// shown, the grade that of WD before it is stored.
struct WeightsInDouble {
  Weights weights;
  int grade = -1;
};
WeightsInDouble weights_in_double(double d);

}  // namespace taxweight::methods
