// The studentized range: the distribution of Q = R / S, where R is the range
// of k independent standard normal variables and S, independent of them, is
// distributed as chi / sqrt(df): the pooled standard deviation of an analysis
// of variance with df residual degrees of freedom, in units of sigma.  Its
// upper points are the q of Tukey's honestly significant difference.
//
// df may be +infinity, where S = 1 and Q is the range itself.
#pragma once

namespace taxweight::studentized {

// The largest number of means the functions accept.
inline constexpr int kMaxMeans = 1000;

// P(Q <= q) for 2 <= k <= kMaxMeans means and df >= 1
// (fractional df allowed, or +infinity).  0 for q <= 0; NaN for a q that is
// NaN or a k or df outside that domain.
double studentized_range_cdf(double q, int k, double df);

// The upper alpha point q of the studentized range, P(Q > q) = alpha, for
// 0 < alpha < 1 and k, df as above; NaN outside that domain.
double studentized_range_quantile(double alpha, int k, double df);

}  // namespace taxweight::studentized
