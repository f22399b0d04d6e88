// The report of a character: its degree of discrimination / aggregation D,
// the grade, and the weights WD = D + 1 and WA = 7 - WD.
#pragma once

#include <cstdint>
#include <string_view>

namespace taxweight::weighting {

struct Session;

struct Report {
  float d = 0.0f;   // D, handed in by the analysis
  float wd = 0.0f;  // weight of discriminative potential
  float wa = 0.0f;  // weight of aggregate potential
  std::int32_t nova = 0;  // the answer to "another character?"
};

// The five grade texts, from very aggregative to very discriminative.
inline constexpr std::string_view kGrades[5] = {
    "Very aggregative character", "Aggregative character", "Moderate  character",
    "Discriminative character", "Very discriminative character"};

enum class ReportVariant { discrete, continuous };
enum class NextStep { another_character, finish };

// WD and WA from D, each rounded to single precision on store.
void compute_weights(Report& report);

// The entry of the grade table (0 to 4) that the stored WD falls in, or -1
// when it lies outside 1 to 6 or is NaN.
int grade_index(float wd);

// Shows D, its grade and the weights and asks until the answer is 0 or 1.
NextStep run_report(Session& session, ReportVariant variant);

}  // namespace taxweight::weighting
