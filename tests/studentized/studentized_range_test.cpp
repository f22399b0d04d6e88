// The studentized range: its quantiles against the published tables and
// against Student's t for two means, its distribution function for many
// means against integration in high precision and against R, its domain and
// its ends; the table of the upper tail against the integral it stands for.
#include "studentized/studentized_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace taxweight::studentized {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------
// An independent computation of P(Q <= q) and P(Q > q), deliberately unlike
// the one under test: the range is written with x the smallest of the k
// variables,
//   P(R <= w) = k * integral phi(x) [Phi(x + w) - Phi(x)]^(k-1) dx,
// the outer integral runs over the scale s itself (not its logarithm), and
// both use panels of a 10-point Gauss-Legendre rule, the outer ones refined
// adaptively.
namespace reference {

struct Rule {
  std::array<double, 10> node;
  std::array<double, 10> weight;
};

Rule make_rule() {
  Rule rule{};
  constexpr int n = 10;
  for (int i = 0; i < n; ++i) {
    long double x = std::cos(std::numbers::pi_v<long double> * (i + 0.75L) / (n + 0.5L));
    long double derivative = 1;
    for (int iteration = 0; iteration < 50; ++iteration) {
      long double p0 = 1;
      long double p1 = x;
      for (int j = 2; j <= n; ++j) {
        const long double p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
        p0 = p1;
        p1 = p2;
      }
      derivative = n * (x * p1 - p0) / (x * x - 1);
      x -= p1 / derivative;
    }
    rule.node[static_cast<std::size_t>(i)] = static_cast<double>(x);
    rule.weight[static_cast<std::size_t>(i)] =
        static_cast<double>(2 / ((1 - x * x) * derivative * derivative));
  }
  return rule;
}

template <typename F>
double gauss(const F& f, double a, double b) {
  static const Rule rule = make_rule();
  const double half = 0.5 * (b - a);
  const double middle = 0.5 * (a + b);
  double sum = 0;
  for (std::size_t i = 0; i < rule.node.size(); ++i)
    sum += rule.weight[i] * f(middle + half * rule.node[i]);
  return half * sum;
}

// A panel is accepted when the rule over it agrees with the rule over its halves.
template <typename F>
double adaptive(const F& f, double a, double b, double whole, double tolerance, int depth) {
  const double middle = 0.5 * (a + b);
  const double left = gauss(f, a, middle);
  const double right = gauss(f, middle, b);
  if (depth == 0 || std::fabs(left + right - whole) <= tolerance) return left + right;
  return adaptive(f, a, middle, left, tolerance / 2, depth - 1) +
         adaptive(f, middle, b, right, tolerance / 2, depth - 1);
}

double density(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2 * kPi); }
double below(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }
double above(double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); }

// P(R <= w), or with upper set P(R > w) = k * integral phi(x) {Q(x)^(k-1) -
// [Q(x) - Q(x + w)]^(k-1)} dx (Q the upper normal tail), integrated as
// such so that a small upper probability keeps its relative precision.
double range_probability(double w, int k, bool upper) {
  if (w <= 0) return upper ? 1 : 0;
  const double n = k - 1;
  auto f = [&](double x) {
    // Phi(x + w) - Phi(x), as a difference of upper tails where both are small.
    const double inside = x >= 0 ? above(x) - above(x + w) : below(x + w) - below(x);
    if (!upper) return density(x) * std::pow(inside, n);
    const double tail = above(x);
    const double ratio = above(x + w) / tail;  // 1 - inside / tail
    const double complement =
        ratio < 0.5 ? -std::expm1(n * std::log1p(-ratio)) : 1 - std::pow(inside / tail, n);
    return density(x) * std::pow(tail, n) * complement;
  };
  double sum = 0;
  for (double a = -10; a < 10; a += 0.5) sum += gauss(f, a, a + 0.5);
  return k * sum;
}

// P(Q <= q), or with upper set P(Q > q); tolerance is the accepted error of
// each piece of the outer integral.
double studentized_probability(double q, int k, double df, bool upper, double tolerance) {
  if (std::isinf(df)) return range_probability(q, k, upper);
  // Density of s = chi_df / sqrt(df): 2 a^a / Gamma(a) s^(df-1) exp(-a s^2), a = df / 2;
  // its logarithm in long double, where the terms for large df cancel.
  const long double a = 0.5L * df;
  const long double log_constant = std::log(2.0L) + a * std::log(a) - std::lgamma(a);
  auto f = [&](double s) {
    const long double ls = std::log(static_cast<long double>(s));
    const long double log_density = log_constant + (df - 1) * ls - a * s * s;
    return static_cast<double>(std::exp(log_density)) * range_probability(q * s, k, upper);
  };
  // Break points at the peak of the density, every width across it, and
  // where q s passes through the values that matter for the range.
  const double width = 1 / std::sqrt(2 * df);
  std::vector<double> points{0.0, 1 + 16 * width};
  for (int j = -14; j <= 14; ++j) {
    if (1 + j * width > 0) points.push_back(1 + j * width);
  }
  for (int j = -12; j <= 4; ++j) points.push_back(std::ldexp(4.0, j) / q);
  std::sort(points.begin(), points.end());
  double sum = 0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double lo = points[i];
    const double hi = std::min(points[i + 1], points.back());
    if (hi > lo) sum += adaptive(f, lo, hi, gauss(f, lo, hi), tolerance, 40);
  }
  return sum;
}

}  // namespace reference

// ---------------------------------------------------------------------------
// The upper points against the published tables (Harter 1960; Pearson and
// Hartley, Biometrika Tables), each computed value rounded to the decimals
// of the entry.  A few entries of the 1% table are not listed: for k = 2 and
// df = 1 the exact value, sqrt(2) cot(pi / 200) = 90.024, shows the classic
// 90.03 to be off in its last digit, and no entry is given that could not be
// vouched for.

struct TableEntry {
  double alpha;
  double df;
  int k;
  const char* value;
};

constexpr TableEntry kTable[] = {
    // alpha = 0.05
    {0.05, 1, 2, "17.97"},
    {0.05, 1, 3, "26.98"},
    {0.05, 1, 5, "37.08"},
    {0.05, 1, 10, "49.07"},
    {0.05, 1, 20, "59.56"},
    {0.05, 2, 2, "6.08"},
    {0.05, 2, 3, "8.33"},
    {0.05, 2, 5, "10.88"},
    {0.05, 2, 10, "13.99"},
    {0.05, 2, 20, "16.77"},
    {0.05, 3, 2, "4.50"},
    {0.05, 3, 3, "5.91"},
    {0.05, 3, 5, "7.50"},
    {0.05, 3, 10, "9.46"},
    {0.05, 3, 20, "11.24"},
    {0.05, 5, 2, "3.64"},
    {0.05, 5, 3, "4.60"},
    {0.05, 5, 5, "5.67"},
    {0.05, 5, 10, "6.99"},
    {0.05, 5, 20, "8.21"},
    {0.05, 6, 2, "3.46"},
    {0.05, 10, 2, "3.15"},
    {0.05, 10, 3, "3.88"},
    {0.05, 10, 5, "4.65"},
    {0.05, 10, 10, "5.60"},
    {0.05, 10, 20, "6.47"},
    {0.05, 20, 2, "2.95"},
    {0.05, 20, 3, "3.58"},
    {0.05, 20, 5, "4.23"},
    {0.05, 20, 10, "5.01"},
    {0.05, 20, 20, "5.71"},
    {0.05, 30, 2, "2.89"},
    {0.05, 30, 3, "3.49"},
    {0.05, 30, 5, "4.10"},
    {0.05, 30, 10, "4.82"},
    {0.05, 30, 20, "5.47"},
    {0.05, 60, 2, "2.83"},
    {0.05, 60, 3, "3.40"},
    {0.05, 60, 5, "3.98"},
    {0.05, 60, 10, "4.65"},
    {0.05, 60, 20, "5.24"},
    {0.05, 120, 2, "2.80"},
    {0.05, 120, 3, "3.36"},
    {0.05, 120, 5, "3.92"},
    {0.05, 120, 10, "4.56"},
    {0.05, 120, 20, "5.13"},
    {0.05, kInf, 2, "2.77"},
    {0.05, kInf, 3, "3.31"},
    {0.05, kInf, 5, "3.86"},
    {0.05, kInf, 10, "4.47"},
    {0.05, kInf, 20, "5.01"},
    // alpha = 0.01
    {0.01, 1, 3, "135.0"},
    {0.01, 1, 5, "185.6"},
    {0.01, 1, 20, "298.0"},
    {0.01, 2, 2, "14.04"},
    {0.01, 2, 3, "19.02"},
    {0.01, 2, 5, "24.72"},
    {0.01, 2, 10, "31.69"},
    {0.01, 3, 2, "8.26"},
    {0.01, 3, 3, "10.62"},
    {0.01, 3, 10, "16.69"},
    {0.01, 5, 2, "5.70"},
    {0.01, 5, 3, "6.98"},
    {0.01, 5, 5, "8.42"},
    {0.01, 5, 10, "10.24"},
    {0.01, 5, 20, "11.93"},
    {0.01, 10, 2, "4.48"},
    {0.01, 10, 3, "5.27"},
    {0.01, 10, 5, "6.14"},
    {0.01, 10, 10, "7.21"},
    {0.01, 20, 2, "4.02"},
    {0.01, 20, 3, "4.64"},
    {0.01, 20, 5, "5.29"},
    {0.01, 20, 10, "6.09"},
    {0.01, 20, 20, "6.82"},
    {0.01, 30, 2, "3.89"},
    {0.01, 30, 3, "4.45"},
    {0.01, 30, 5, "5.05"},
    {0.01, 30, 10, "5.76"},
    {0.01, 30, 20, "6.41"},
    {0.01, 60, 2, "3.76"},
    {0.01, 60, 3, "4.28"},
    {0.01, 60, 5, "4.82"},
    {0.01, 60, 10, "5.45"},
    {0.01, 120, 2, "3.70"},
    {0.01, 120, 3, "4.20"},
    {0.01, 120, 5, "4.71"},
    {0.01, 120, 10, "5.30"},
    {0.01, 120, 20, "5.83"},
    {0.01, kInf, 2, "3.64"},
    {0.01, kInf, 3, "4.12"},
    {0.01, kInf, 5, "4.60"},
    {0.01, kInf, 10, "5.16"},
    {0.01, kInf, 20, "5.65"},
};

std::string rounded(double value, int decimals) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

TEST(StudentizedRangeQuantile, AgreesWithThePublishedTables) {
  for (const TableEntry& entry : kTable) {
    const std::string value = entry.value;
    const int decimals = static_cast<int>(value.size() - value.find('.') - 1);
    const double q = studentized_range_quantile(entry.alpha, entry.k, entry.df);
    EXPECT_EQ(rounded(q, decimals), value) << "alpha " << entry.alpha << ", k " << entry.k
                                           << ", df " << entry.df << ": q = " << rounded(q, 6);
  }
}

// ---------------------------------------------------------------------------
// For k = 2, Q = sqrt(2) |T| with T Student's t on df degrees of freedom,
// which is known in closed form for df = 1, 2, 3 and infinity.

// P(|T| > t); for df = 1, 2 and infinity written so that small tails keep
// their precision.
double t_two_sided_tail(double t, double df) {
  if (df == 1) return 2 / kPi * std::atan(1 / t);
  if (df == 2) return 2 / (std::sqrt(2 + t * t) * (std::sqrt(2 + t * t) + t));
  if (df == 3) {
    const double x = t / std::sqrt(3.0);
    return 1 - 2 / kPi * (std::atan(x) + x / (1 + x * x));
  }
  return std::erfc(t / std::numbers::sqrt2);
}

TEST(StudentizedRangeCdf, IsStudentsTForTwoMeans) {
  for (const double df : {1.0, 2.0, 3.0, kInf}) {
    for (const double q : {0.01, 0.3, 1.0, 2.77, 6.0, 17.97, 90.0, 1000.0}) {
      const double expected = 1 - t_two_sided_tail(q / std::numbers::sqrt2, df);
      EXPECT_NEAR(studentized_range_cdf(q, 2, df), expected, 1e-13) << "df " << df << ", q " << q;
    }
  }
}

// Both tails, far out: the upper point for small alpha and the lower one for
// alpha near 1, against sqrt(2) t(alpha / 2; df).
TEST(StudentizedRangeQuantile, IsStudentsTForTwoMeansInBothTails) {
  for (const double alpha : {0.999, 0.9, 0.5, 0.05, 1e-3, 1e-6, 1e-10}) {
    const double df1 = std::numbers::sqrt2 / std::tan(kPi * alpha / 2);
    const double c = 1 - alpha;
    const double df2 = 2 * c / std::sqrt(alpha * (2 - alpha));  // 2c / sqrt(1 - c^2)
    EXPECT_NEAR(studentized_range_quantile(alpha, 2, 1) / df1, 1, 1e-10) << "alpha " << alpha;
    EXPECT_NEAR(studentized_range_quantile(alpha, 2, 2) / df2, 1, 1e-10) << "alpha " << alpha;
  }
}

// ---------------------------------------------------------------------------
// Beyond the tables: the distribution function of the independent
// computation at the upper point, for up to 100 means and 10^6 degrees of
// freedom (and a fractional df).  The required agreement is 1e-8; the
// computations agree to about 1e-13.

using GridPoint = std::tuple<int, double, double>;  // k, df, alpha

class StudentizedRangeGrid : public testing::TestWithParam<GridPoint> {};

TEST_P(StudentizedRangeGrid, UpperPointHasItsProbability) {
  const auto [k, df, alpha] = GetParam();
  const double q = studentized_range_quantile(alpha, k, df);
  ASSERT_TRUE(std::isfinite(q));
  // For many means the powers of the reference lose n ulps: it is good to
  // about 1e-10 there, and is asked for no more.
  const double tolerance = k > 1000 ? 1e-11 : 1e-14;
  EXPECT_NEAR(reference::studentized_probability(q, k, df, false, tolerance), 1 - alpha, 1e-9)
      << "q = " << rounded(q, 10);
  EXPECT_NEAR(studentized_range_cdf(q, k, df), 1 - alpha, 1e-11);
  EXPECT_NEAR(studentized_range_upper(q, k, df), alpha, 1e-11 * alpha);
}

std::string grid_name(const testing::TestParamInfo<GridPoint>& info) {
  const auto [k, df, alpha] = info.param;
  std::string name = "k";
  name += std::to_string(k);
  name += "_df";
  name += std::isinf(df) ? "inf" : rounded(df, 1);
  name += "_alpha";
  name += rounded(alpha, 2);
  std::replace(name.begin(), name.end(), '.', 'p');
  return name;
}

INSTANTIATE_TEST_SUITE_P(KMeansDfAlpha, StudentizedRangeGrid,
                         testing::Combine(testing::Values(2, 3, 10, 50, 100),
                                          testing::Values(1.0, 2.0, 5.0, 7.5, 20.0, 100.0, 1000.0,
                                                          1e6, kInf),
                                          testing::Values(0.1, 0.05, 0.01)),
                         grid_name);

// The same for the many species of a data file (the reference cannot go much
// further; beyond, kHighPrecision below).
INSTANTIATE_TEST_SUITE_P(ManyMeans, StudentizedRangeGrid,
                         testing::Combine(testing::Values(1001, 20000, 200000, 1000000),
                                          testing::Values(1.0, 10.0, 1000.0, kInf),
                                          testing::Values(0.05, 0.01)),
                         grid_name);

// Small upper probabilities, relative to their size: the upper point for
// alpha = 1e-6 and 1e-10 against the upper tail of the independent
// computation.

class StudentizedRangeFarTail : public testing::TestWithParam<GridPoint> {};

TEST_P(StudentizedRangeFarTail, UpperPointHasItsProbability) {
  const auto [k, df, alpha] = GetParam();
  const double q = studentized_range_quantile(alpha, k, df);
  ASSERT_TRUE(std::isfinite(q));
  EXPECT_NEAR(reference::studentized_probability(q, k, df, true, 1e-13 * alpha) / alpha, 1, 1e-8)
      << "q = " << rounded(q, 10);
}

std::string far_tail_name(const testing::TestParamInfo<GridPoint>& info) {
  const auto [k, df, alpha] = info.param;
  std::string name = "k";
  name += std::to_string(k);
  name += "_df";
  name += std::isinf(df) ? "inf" : std::to_string(static_cast<int>(df));
  name += alpha < 1e-8 ? "_alpha1em10" : "_alpha1em6";
  return name;
}

INSTANTIATE_TEST_SUITE_P(KMeansDfAlpha, StudentizedRangeFarTail,
                         testing::Combine(testing::Values(3, 10, 100),
                                          testing::Values(1.0, 5.0, 1000.0, kInf),
                                          testing::Values(1e-6, 1e-10)),
                         far_tail_name);

// ---------------------------------------------------------------------------
// Many means against an integration in 30 digits with mpmath
// (studentized/mp_reference.py: the range over its smallest member, the
// scale itself outside), for a known and an estimated standard deviation,
// in the body and far in either tail.

struct Reference {
  double q;
  int k;
  double df;
  double cdf;    // P(Q <= q)
  double upper;  // P(Q > q)
};

// clang-format off
constexpr Reference kHighPrecision[] = {
    {7.0,  10000,      kInf, 0.028521916432246144046, 0.97147808356775385595},
    {9.0,  10000,      kInf, 0.99340852912194843352,  0.0065914708780515664800},
    {9.5,  200000,     kInf, 0.87576202957038647376,  0.12423797042961352624},
    {12.0, 200000,     kInf, 0.99999958830072009637,  4.1169927990363e-07},
    {8.0,  1000000,    kInf, 3.1844884386609164886e-27, 1.0},
    {10.0, 1000000,    kInf, 0.79953357296899382366,  0.20046642703100617634},
    {11.0, 1000000,    kInf, 0.99755448266271034771,  0.0024455173372896522900},
    {11.0, 2147483647, kInf, 4.380287722112754858e-35, 1.0},
    {13.0, 2147483647, kInf, 0.96601423624729789373,  0.033985763752702106270},
    {14.5, 2147483647, kInf, 0.99999770905236950799,  2.29094763049201e-06},
    {14.5, 200000,     10,   0.94984434658596511324,  0.05015565341403488676},
    {150.0, 200000,    1,    0.95180183794908273143,  0.04819816205091726857},
};
// clang-format on

TEST(StudentizedRangeCdf, AgreesWithHighPrecisionIntegrationForManyMeans) {
  for (const Reference& r : kHighPrecision) {
    const double cdf = studentized_range_cdf(r.q, r.k, r.df);
    const double upper = studentized_range_upper(r.q, r.k, r.df);
    // Absolutely, and relatively for the smaller tail.
    EXPECT_NEAR(cdf, r.cdf, 1e-13) << "q " << r.q << ", k " << r.k << ", df " << r.df;
    EXPECT_NEAR(upper, r.upper, 1e-13) << "q " << r.q << ", k " << r.k << ", df " << r.df;
    const double small = std::min(r.cdf, r.upper);
    EXPECT_NEAR((r.cdf < r.upper ? cdf : upper) / small, 1, 1e-11)
        << "q " << r.q << ", k " << r.k << ", df " << r.df;
  }
}

// R's ptukey and qtukey for a known standard deviation, where they are good
// to about 1e-9 in P (they are far less so for many means and a finite df)
// and qtukey to its four decimals.
TEST(StudentizedRange, AgreesWithRForManyMeans) {
  struct Upper {
    double q;
    int k;
    double upper;  // ptukey(q, k, Inf, lower.tail = FALSE)
  };
  for (const Upper& r :
       {Upper{12, 200000, 4.11809081390935e-07}, Upper{11, 200000, 1.22708287525586e-04},
        Upper{11, 1000000, 2.44551736457577e-03}, Upper{12, 1000000, 9.60292570317822e-06},
        Upper{9.5, 10000, 7.4057140061734e-04}, Upper{10, 10000, 6.83460831675253e-05}}) {
    EXPECT_NEAR(studentized_range_upper(r.q, r.k, kInf), r.upper, 1e-6)
        << "q " << r.q << ", k " << r.k;
  }
  // qtukey(0.95, 200000, Inf) and qtukey(0.99, 200000, Inf)
  EXPECT_NEAR(studentized_range_quantile(0.05, 200000, kInf), 9.73986483540662, 1e-4);
  EXPECT_NEAR(studentized_range_quantile(0.01, 200000, kInf), 10.1153520496222, 1e-4);
}

// The upper tail keeps its relative precision however small it is: for two
// means, against Student's t where its tail has a form without cancellation.
TEST(StudentizedRangeUpper, IsStudentsTForTwoMeansFarOut) {
  for (const double df : {1.0, 2.0, kInf}) {
    for (const double q : {0.3, 2.77, 17.97, 90.0, 1000.0, 1e5}) {
      const double expected = t_two_sided_tail(q / std::numbers::sqrt2, df);
      if (expected < 1e-300) continue;  // no double for it
      EXPECT_NEAR(studentized_range_upper(q, 2, df) / expected, 1, 1e-11)
          << "df " << df << ", q " << q;
    }
  }
}

// ---------------------------------------------------------------------------

TEST(StudentizedRange, RejectsArgumentsOutsideItsDomain) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr int most = kMaxMeans;
  struct Shape {
    int k;
    double df;
  };
  for (const Shape shape : {Shape{1, 10}, Shape{0, 10}, Shape{-5, 10}, Shape{3, 0.99},
                            Shape{3, -kInf}, Shape{3, nan}}) {
    EXPECT_TRUE(std::isnan(studentized_range_quantile(0.05, shape.k, shape.df)))
        << "k " << shape.k << ", df " << shape.df;
    EXPECT_TRUE(std::isnan(studentized_range_cdf(4.0, shape.k, shape.df)))
        << "k " << shape.k << ", df " << shape.df;
    EXPECT_TRUE(std::isnan(studentized_range_upper(4.0, shape.k, shape.df)))
        << "k " << shape.k << ", df " << shape.df;
  }
  for (const double alpha : {0.0, 1.0, -0.05, 1.5, nan}) {
    EXPECT_TRUE(std::isnan(studentized_range_quantile(alpha, 3, 10))) << "alpha " << alpha;
  }
  // The edges belong to the domain.
  EXPECT_TRUE(std::isfinite(studentized_range_quantile(0.05, most, 1)));
  EXPECT_TRUE(std::isfinite(studentized_range_quantile(0.05, 2, 1)));
}

TEST(StudentizedRangeCdf, IsZeroAndOneAtTheEnds) {
  for (const double df : {1.0, 30.0, kInf}) {
    EXPECT_EQ(studentized_range_cdf(0, 5, df), 0);
    EXPECT_EQ(studentized_range_cdf(-1, 5, df), 0);
    EXPECT_EQ(studentized_range_cdf(kInf, 5, df), 1);
    EXPECT_EQ(studentized_range_upper(0, 5, df), 1);
    EXPECT_EQ(studentized_range_upper(kInf, 5, df), 0);
    EXPECT_TRUE(std::isnan(studentized_range_cdf(std::numeric_limits<double>::quiet_NaN(), 5, df)));
  }
}

// The table of one design stands for studentized_range_upper at every q:
// random q over the whole tail, in ln q, from where P(Q <= q) is below a
// double's resolution to past where P(Q > q) leaves the normal doubles. Few
// and many means, heavy tails (df 1 and 2), the normal range (df infinite),
// equal and unequal designs.
TEST(UpperTail, AgreesWithTheIntegralOverTheWholeTail) {
  constexpr double kLeastNormal = std::numeric_limits<double>::min();
  struct Design {
    int k;
    double df;
  };
  std::mt19937_64 draw(20261221);
  for (const Design d :
       {Design{2, 5}, Design{3, 1}, Design{4, 12}, Design{12, 30}, Design{45, 2}, Design{100, 900},
        Design{300, 300}, Design{1200, 10800}, Design{50, kInf}}) {
    const UpperTail tail(d.k, d.df);
    EXPECT_GT(tail.pieces(), 0u) << "k " << d.k << ", df " << d.df;  // not every q integrated
    const double low = std::log(studentized_range_quantile(1 - 1e-15, d.k, d.df)) - 0.5;
    const double high = std::log(studentized_range_quantile(1e-300, d.k, d.df)) + 0.5;
    std::uniform_real_distribution<double> log_q(low, high);
    for (int i = 0; i < 30; ++i) {
      const double q = std::exp(log_q(draw));
      const double direct = studentized_range_upper(q, d.k, d.df);
      const double tabled = tail(q);
      if (direct >= kLeastNormal) {
        EXPECT_NEAR(tabled / direct, 1.0, 2e-12) << "k " << d.k << ", df " << d.df << ", q " << q;
      } else {
        EXPECT_LE(tabled, 2 * kLeastNormal) << "k " << d.k << ", df " << d.df << ", q " << q;
      }
    }
    EXPECT_EQ(tail(0), 1);
    EXPECT_EQ(tail(-1), 1);
    EXPECT_EQ(tail(1e-30), 1);
    EXPECT_EQ(tail(kInf), 0);
    EXPECT_TRUE(std::isnan(tail(std::numeric_limits<double>::quiet_NaN())));
  }
  EXPECT_TRUE(std::isnan(UpperTail(1, 10)(3.0)));
  EXPECT_TRUE(std::isnan(UpperTail(3, 0.5)(3.0)));
}

}  // namespace
}  // namespace taxweight::studentized
