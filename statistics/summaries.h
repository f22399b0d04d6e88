// The statistics a paper reports beside the weights of a measured
// character: each species summarised, the analysis of variance as a table,
// and the Brown-Forsythe test of equal variances. The method defines none
// of them: they are computed in double precision from the same
// measurements, never in the method's single-precision steps, so that no
// weight depends on them.
#pragma once

#include <cstdint>
#include <span>

namespace taxweight::statistics {

// One species' measurements: n, mean, standard deviation (n - 1 in the
// denominator; NaN for one measurement), standard error sd / sqrt(n),
// smallest and largest.
struct SpeciesSummary {
  std::int64_t n = 0;
  double mean = 0.0, sd = 0.0, se = 0.0, min = 0.0, max = 0.0;
};
SpeciesSummary summarize(std::span<const float> measurements);

// The one-way analysis of variance with the species as groups, as a table:
// the sums of squares about each species' mean (two passes), the mean
// squares, F = between / within and its upper-tail p-value from Fisher's F
// distribution with (between, within) degrees of freedom.
struct AnovaTable {
  std::int64_t df_between = 0, df_within = 0;
  double ss_between = 0.0, ss_within = 0.0;
  double ms_between = 0.0, ms_within = 0.0;
  double f = 0.0, p = 0.0;
};
// Precondition: every species has at least one measurement.
AnovaTable one_way_anova(std::span<const std::span<const float>> species);

// The Brown-Forsythe test of equal variances (Levene's test on the absolute
// deviations from each species' median): the analysis of variance of those
// deviations. Its p below alpha says the species' variances differ.
AnovaTable brown_forsythe(std::span<const std::span<const float>> species);

}  // namespace taxweight::statistics
