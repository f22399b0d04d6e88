// The studentized range: the distribution of Q = R / S, where R is the range
// of k independent standard normal variables and S, independent of them, is
// distributed as chi / sqrt(df): the pooled standard deviation of an analysis
// of variance with df residual degrees of freedom, in units of sigma.  Its
// upper points are the q of Tukey's honestly significant difference.
//
// df may be +infinity, where S = 1 and Q is the range itself.
#pragma once

#include <limits>

namespace taxweight::studentized {

// The largest number of means the functions accept: any int.
inline constexpr int kMaxMeans = std::numeric_limits<int>::max();

// P(Q <= q) for k >= 2 means and df >= 1 (fractional df allowed, or
// +infinity).  0 for q <= 0; NaN for a q that is NaN or a k or df outside
// that domain.  Its absolute error is below 1e-12 for every k, df and q
// (it is about 1e-15 for df = infinity and any k, and about 1e-13 for finite
// df), and the smaller of P(Q <= q) and P(Q > q) is computed directly, with
// a relative error of about 1e-12 however small it is.
double studentized_range_cdf(double q, int k, double df);

// P(Q > q), the upper tail, for k, df and q as above: the adjusted p-value
// of Tukey's test for a pair of means whose difference is q standard errors.
// 1 for q <= 0.  Its absolute error is that of the distribution function;
// where it is small its relative error is about 1e-12.
double studentized_range_upper(double q, int k, double df);

// The upper alpha point q of the studentized range, P(Q > q) = alpha, for
// 0 < alpha < 1 and k, df as above; NaN outside that domain.  ln q is found
// to about 1e-12.
double studentized_range_quantile(double alpha, int k, double df);

}  // namespace taxweight::studentized
