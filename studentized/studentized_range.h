// The studentized range: the distribution of Q = R / S, where R is the range
// of k independent standard normal variables and S, independent of them, is
// distributed as chi / sqrt(df): the pooled standard deviation of an analysis
// of variance with df residual degrees of freedom, in units of sigma.  Its
// upper points are the q of Tukey's honestly significant difference.
//
// df may be +infinity, where S = 1 and Q is the range itself.
#pragma once

#include <array>
#include <limits>
#include <vector>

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

// P(Q > q) of one design (k means, df degrees of freedom) for many q: the
// adjusted p-values of every pair of species of a character, millions of
// them for thousands of species, where an integral a pair would take hours.
// ln P(Q > e^x) is laid once as Chebyshev series in x = ln q, piece by
// piece, each piece checked against the integral between its nodes: below
// the median from P(Q <= q), above it from P(Q > q), each with one outer
// rule over the stretch of x it reaches, as the upper point's search reuses
// its rules.  The value agrees with studentized_range_upper to 2e-12
// relative (about 1e-12, the error of the integral itself) wherever that
// is at least the least normal double; beyond, it is 0 (no double tells a
// p-value that small from 0).  It is 1 where P(Q <= q) is below 2^-53, and
// NaN for a q that is NaN or a design outside the domain above.  Where the
// table cannot be laid, each q is integrated.
class UpperTail {
 public:
  UpperTail(int k, double df);

  double operator()(double q) const;

  // The number of Chebyshev pieces laid (for the benchmarks and tests).
  std::size_t pieces() const { return pieces_.size(); }

  static constexpr int kTerms = 17;  // degree 16

 private:
  struct Piece {
    double from = 0, to = 0;  // its x = ln q, from < to
    std::array<double, kTerms> terms{};
  };

  int k_;
  double df_;
  bool valid_ = false;
  bool direct_ = false;  // the table could not be laid: each q integrated
  double lowest_ = 0;    // below it in x, P(Q > q) is 1 to a double
  double highest_ = 0;   // above it, P(Q > q) is below the least normal double
  std::vector<Piece> pieces_;
};

}  // namespace taxweight::studentized
