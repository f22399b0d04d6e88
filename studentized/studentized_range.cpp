// Distribution function and upper points of the studentized range.
//
// For the range R of k standard normal variables, with z the largest of them
// and n = k - 1,
//   P(R <= w) = k * integral phi(z) [Phi(z) - Phi(z - w)]^n dz,
//   P(R >  w) = k * integral phi(z) {Phi(z)^n - [Phi(z) - Phi(z - w)]^n} dz,
// and for Q = R / S, S ~ chi_df / sqrt(df) independent of R,
//   P(Q <= q) = integral P(R <= q e^u) g(u) du,
//   g(u) = 2 (df/2)^(df/2) / Gamma(df/2) * exp(df u - (df/2) e^(2u)),
// g being the density of ln S.  Its mode is at u = 0 for every df and its
// width is 1 / sqrt(2 df), so the one variable serves df = 1 (a long left
// tail) as well as df = 10^6 (a narrow peak).
//
// The integrals are those of Copenhaver and Holland (1988), but done with
// the trapezoidal rule in place of their Gauss-Legendre panels: both
// integrands are analytic on the whole real line and fall off at least
// exponentially, where the trapezoidal rule converges geometrically in the
// inverse of its step and needs about six times fewer points than 16-point
// Gauss-Legendre panels for the same accuracy (1e-13).  The long outer left
// tail of small df is first folded by a double-exponential change of
// variable.  Either tail of Q is integrated directly,
// so that a small upper probability keeps its relative accuracy instead of
// being found as 1 - P.
//
// The number of means may be any int.  The inner integrands are then powers
// of numbers close to 1, each taken as exp(n log1p(-t)) of the normal tails t
// it lacks: t comes from erfc to a few ulps, and n t is below about 40
// wherever the integrand counts, so the power keeps a relative error of a
// few times 1e-15 however large n is.  The steps stay in widths of the peaks,
// which for many means are those of Gumbel-like turns about the largest and
// the smallest of the variables, and the geometric convergence holds as for
// few means.  Against a 30-digit integration the distribution function is
// then good to about 1e-15 for a known standard deviation and to about 1e-13
// for an estimated one, up to k = 2^31 - 1.
//
// The upper point is found by Newton's method in ln q inside a bracket.  The
// outer nodes are laid out once for the integrand at a trial point; while q
// stays near it, only g is evaluated again, and the derivative in ln q comes
// from g' alone.  A coarse pass gives the fine pass its starting point.
// Tested in tests/statistics/statistics_test.cpp, tests/studentized/studentized_range_test.cpp.
#include "studentized/studentized_range.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace taxweight::studentized {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Beyond this many degrees of freedom the upper points differ from those of
// infinite df by less than the precision of a double.
constexpr double kEffectivelyInfiniteDf = 1e18;

// Up to this many degrees of freedom the search starts from the tail law
// where that lies further out.
constexpr double kHeavyTailDf = 4;

// Up to this many means the powers Phi^n of the inner integrands are taken
// as they stand, which costs about n ulps of their relative accuracy (1e-13
// at n = 1000), and the inner lattice is laid fine enough for the narrowest
// peak there can be.  Both would grow with the number of means.  Beyond it
// a power close to 1 is taken as exp(n log1p(-t)), t being the normal tails
// it lacks, and the lattice only as fine as the narrowest peak of a
// probability that a double can hold (RangeProbability).  The few means of
// the tables keep the first way, so that the upper points the weights rest
// on stay what they were, to the last bit.
constexpr int kDirectPowerMeans = 1000;

// ---------------------------------------------------------------------------
// Standard normal.

constexpr double kInvSqrt2 = 0.70710678118654752440;
constexpr double kInvSqrt2Pi = 0.39894228040143267794;

double normal_density(double x) { return kInvSqrt2Pi * std::exp(-0.5 * x * x); }
double normal_below(double x) { return 0.5 * std::erfc(-x * kInvSqrt2); }
double normal_above(double x) { return 0.5 * std::erfc(x * kInvSqrt2); }

// ---------------------------------------------------------------------------
// How finely the integrals are done.  The steps are in widths of the peak of
// the integrand; for a Gaussian peak of width 1 the trapezoidal rule with
// step h errs by about 2 exp(-2 pi^2 / h^2), 4e-18 at h = 0.45.

struct Accuracy {
  double z_step;  // inner step, in widths of the peak
  double u_step;  // outer step, in widths of the peak
  double u_most;  // largest outer step: g falls double-exponentially to the
                  // right, which bounds the strip where it is analytic and
                  // small, whatever the width of its peak
  double u_fold;  // the left tail is folded from this many widths left of the peak
  double stop;    // a term adding less than this share ends a side
  double solve;   // accepted error of ln q
};

constexpr Accuracy kFine{0.45, 0.45, 0.12, 6.0, 1e-17, 1e-12};
constexpr Accuracy kCoarse{0.8, 0.8, 0.35, 3.0, 1e-9, 1e-7};

enum class Side { below, above };

// The mode of the density of the largest of n + 1 standard normals, where
// z Phi(z) = n phi(z).
double largest_mode(double n) {
  double lo = -1.0;
  double hi = 10.0;
  for (int i = 0; i < 30; ++i) {
    const double mid = 0.5 * (lo + hi);
    (n * normal_density(mid) > mid * normal_below(mid) ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The narrowest peak of phi(z) [Phi(z) - Phi(z - w)]^n, the integrand of
// P(R <= w), for any w at which P(R <= w) is not below the smallest double.
// That integrand peaks at z = w / 2 where P is small, with the width
// 1 / sqrt(1 + n w phi(w/2) / D), D = 1 - 2 Q(w/2), Q the upper normal tail;
// the width grows with w, and P(R <= w) <= k D^n <= k exp(-2 n Q(w/2)) is
// below e^-778, less than the smallest double, for any k up to 2^31 and any
// w below the one where 2 n Q(w/2) = 800.  The width there is returned, or 0
// where there is no such w (n below 800).
double narrowest_below_peak(double n) {
  const double tail = 400.0 / n;  // Q(w/2)
  if (!(tail < 0.5)) return 0.0;
  double lo = 0.0;
  double hi = 40.0;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (normal_above(mid) > tail ? lo : hi) = mid;
  }
  const double half_w = 0.5 * (lo + hi);
  return 1.0 / std::sqrt(1.0 + n * 2 * half_w * normal_density(half_w) / (1 - 2 * tail));
}

// ---------------------------------------------------------------------------
// P(R <= w) or P(R > w) for the range R of k standard normal variables, by
// the trapezoidal rule on the lattice z = i * step.  The normal functions at
// the lattice points are computed once for all the values of w asked for.
class RangeProbability {
 public:
  RangeProbability(int k, Side side, const Accuracy& accuracy)
      : k_(k),
        n_(k - 1),
        side_(side),
        stop_(accuracy.stop),
        mode_(largest_mode(n_)),
        log_powers_(k > kDirectPowerMeans) {
    // The width of the peak of phi Phi^n at its mode is
    // 1 / sqrt(1 + m^2 (1 + 1/n)); above, for large w, the peak is at most
    // as wide as that of phi(z) Phi(z - w), 1 / sqrt(2); below, for small w,
    // it is about that of phi^k, 1 / sqrt(k), the narrowest of all (the
    // curvature of ln [Phi(z) - Phi(z - w)] is above -1), but for many means
    // that narrow only where P(R <= w) is too small for a double.
    double peak = 1.0 / std::sqrt(1.0 + mode_ * mode_ * (1.0 + 1.0 / n_));
    double below_peak = 1.0 / std::sqrt(static_cast<double>(k));
    if (log_powers_) below_peak = std::max(below_peak, narrowest_below_peak(n_));
    peak = std::min(peak, side == Side::above ? kInvSqrt2 : below_peak);
    // Above, for many means, the peak lies where the rise of Phi^n meets the
    // fall of n Phi(z - w), both about as steep as at the mode: their
    // curvatures add, and the peak is narrower by sqrt(2).
    if (log_powers_ && side == Side::above) peak *= kInvSqrt2;
    step_ = accuracy.z_step * peak;
    lowest_ = static_cast<int>(std::floor(kLowestZ / step_));
    const int highest = static_cast<int>(std::ceil(kHighestZ / step_));
    nodes_.resize(static_cast<std::size_t>(highest - lowest_ + 1));
  }

  Side side() const { return side_; }

  // About the mean of the range.
  double typical() const { return std::max(1.0, 2.0 * mode_); }

  // About the standard deviation of ln R: the width in ln w over which the
  // probability turns from near 0 to near 1.
  double log_width() const { return 0.6 / std::log(k_ + 1.0); }

  double operator()(double w) {
    if (!(w > 0)) return side_ == Side::below ? 0.0 : 1.0;
    // Start near the peak: below, it lies between the mode of the largest
    // and w / 2 (where Phi(z) - Phi(z - w) is largest); above, beyond both.
    const double start = side_ == Side::below ? std::min(0.5 * w, mode_) : std::max(0.5 * w, mode_);
    const int count = static_cast<int>(nodes_.size());
    const int first = std::clamp(
        static_cast<int>(std::lround(std::min(start, kHighestZ) / step_)) - lowest_, 0, count - 1);
    double total = term(first, w);
    // Each side ends at the second falling term in a row that adds nothing.
    for (const int direction : {+1, -1}) {
      double previous = total;
      int small = 0;
      for (int i = first + direction; i >= 0 && i < count; i += direction) {
        const double t = term(i, w);
        total += t;
        small = t <= stop_ * total && t <= previous ? small + 1 : 0;
        if (small == 2) break;
        previous = t;
      }
    }
    return std::min(1.0, k_ * step_ * total);
  }

 private:
  // Beyond these the integrand is below the smallest double for any w that
  // matters.
  static constexpr double kLowestZ = -12.0;
  static constexpr double kHighestZ = 44.0;

  struct Node {
    bool ready = false;
    double z = 0;
    double density = 0;      // phi(z)
    double below = 0;        // Phi(z)
    double above = 0;        // 1 - Phi(z)
    double below_power = 0;  // Phi(z)^n
  };

  const Node& node(int index) {
    Node& node = nodes_[static_cast<std::size_t>(index)];
    if (!node.ready) {
      node.z = (index + lowest_) * step_;
      node.density = normal_density(node.z);
      node.below = normal_below(node.z);
      node.above = normal_above(node.z);
      if (side_ == Side::below) {
        node.below_power = 0.0;
      } else if (log_powers_ && node.z > 0) {
        node.below_power = std::exp(n_ * std::log1p(-node.above));
      } else {
        node.below_power = std::pow(node.below, n_);
      }
      node.ready = true;
    }
    return node;
  }

  // The integrand at one lattice point.
  double term(int index, double w) {
    const Node& at = node(index);
    const double x = at.z - w;
    const double tail = 0.5 * std::erfc(std::fabs(x) * kInvSqrt2);  // the smaller tail at x
    // Phi(z) - Phi(z - w), from whichever tails avoid cancellation.
    const bool both_tails = x < 0 && at.z > 0;
    double inside = x >= 0      ? tail - at.above
                    : at.z <= 0 ? at.below - tail
                                : 1.0 - (at.above + tail);
    inside = std::max(inside, 0.0);
    if (side_ == Side::below) {
      if (log_powers_ && both_tails) {
        return at.density * std::exp(n_ * std::log1p(-(at.above + tail)));
      }
      return at.density * std::pow(inside, n_);
    }
    // Phi(z)^n - inside^n = Phi(z)^n (1 - (1 - ratio)^n), ratio = Phi(z - w) / Phi(z).
    const double ratio = (x < 0 ? tail : 1.0 - tail) / at.below;
    const double complement =
        ratio <= 0.5 ? -std::expm1(n_ * std::log1p(-ratio)) : 1.0 - std::pow(inside / at.below, n_);
    return at.density * at.below_power * complement;
  }

  int k_;
  double n_;
  Side side_;
  double stop_;
  double mode_;
  bool log_powers_;  // powers close to 1 as exp(n log1p(-t))
  double step_ = 0;
  int lowest_ = 0;
  std::vector<Node> nodes_;
};

// ---------------------------------------------------------------------------
// Density g of U = ln S, S ~ chi_df / sqrt(df).
class LogScaleDensity {
 public:
  explicit LogScaleDensity(double df) : half_df_(0.5 * df) {
    // ln 2 + a ln a - a - ln Gamma(a), a = df / 2, without its cancellation.
    const long double a = half_df_;
    if (a < 20) {
      log_constant_ = static_cast<double>(std::log(2.0L) + a * std::log(a) - a - std::lgamma(a));
    } else {
      // Stirling's series of ln Gamma(a) - (a - 1/2) ln a + a - ln(2 pi) / 2.
      const long double r = 1 / (a * a);
      const long double series =
          (1.0L / 12 -
           r * (1.0L / 360 - r * (1.0L / 1260 -
                                  r * (1.0L / 1680 - r * (1.0L / 1188 - r * (691.0L / 360360)))))) /
          a;
      log_constant_ = static_cast<double>(
          std::log(2.0L) + 0.5L * std::log(a / (2 * std::numbers::pi_v<long double>)) - series);
    }
  }

  // The width of the peak of g (its standard deviation for large df).
  double width() const { return 1.0 / std::sqrt(4.0 * half_df_); }

  double operator()(double u) const {
    // df u - (df/2) e^(2u) + df/2 = -(df/2) (e^(2u) - 1 - 2u)
    return std::exp(log_constant_ - half_df_ * exp_excess(2.0 * u));
  }

  // g'(u) / g(u)
  double log_slope(double u) const { return -2.0 * half_df_ * std::expm1(2.0 * u); }

 private:
  // e^v - 1 - v, by its series where the difference would cancel.
  static double exp_excess(double v) {
    if (std::fabs(v) >= 0.5) return std::expm1(v) - v;
    double term = 0.5 * v * v;
    double sum = term;
    for (int j = 3; j < 30 && std::fabs(term) > 1e-18 * sum; ++j) {
      term *= v / j;
      sum += term;
    }
    return sum;
  }

  double half_df_;
  double log_constant_ = 0;
};

// ---------------------------------------------------------------------------
// The outer integral for ln q near a centre ln q0.  Its nodes are values of
// v = ln(q S), the argument of the range probability, kept as u = v - ln q0
// (which is ln S when q = q0) and laid by the trapezoidal rule in t, with
//   u = t - b exp((t_fold - t) / b),   b the width of the peak:
// u = t about the peak and to its right, while the long exponential left
// tail of small df (g ~ e^(df u)) becomes a double-exponential one.  The
// range probability at each node is kept, so that for ln q near the centre
// the same nodes serve with only g evaluated again.
class OuterRule {
 public:
  OuterRule(double log_q0, RangeProbability& range, const LogScaleDensity& g,
            const Accuracy& accuracy);

  // The probability at ln q = x and its derivative in x.
  double probability(double x, double* derivative = nullptr) const;

  double centre() const { return centre_; }
  // How far from its centre the rule may be used.
  double reach() const { return reach_; }

 private:
  struct Node {
    double u;       // node, relative to the centre
    double weight;  // quadrature weight times the range probability
  };

  double integrand(double u) { return (*g_)(u) * (*range_)(std::exp(centre_ + u)); }
  void find_peak(double& start, double& width);

  RangeProbability* range_;
  const LogScaleDensity* g_;
  double centre_;
  double reach_ = 0;
  std::vector<Node> nodes_;
};

// The integrand g(u) R(q0 e^u) peaks near the mode of g (u = 0) or near the
// turn of the range probability (q0 e^u about typical): climb from the better
// of the two, in steps growing from the smaller of the two widths, until it
// falls; a parabola in ln f through the last three points then gives the
// peak and its width.
void OuterRule::find_peak(double& start, double& width) {
  const double range_width = range_->log_width();
  width = std::min(g_->width(), range_width);
  start = 0;
  double peak = integrand(0.0);
  const double turn = std::log(range_->typical()) - centre_;
  if (const double f = integrand(turn); f > peak) {
    start = turn;
    peak = f;
  }
  if (!(peak > 0)) return;
  double step = width;
  double ahead = integrand(start + step);
  double behind = integrand(start - step);
  if (behind > ahead) {
    std::swap(ahead, behind);
    step = -step;
  }
  double behind_step = step;
  for (int i = 0; i < 60 && ahead > peak; ++i) {
    behind = peak;
    behind_step = step;
    start += step;
    peak = ahead;
    step *= 1.5;
    ahead = integrand(start + step);
  }
  if (!(behind > 0 && ahead > 0)) return;
  // The points behind (at start - behind_step), at the peak (start) and
  // ahead (at start + step), from left to right at a < 0 < b.
  const bool rightwards = step > 0;
  const double a = -std::fabs(rightwards ? behind_step : step);
  const double b = std::fabs(rightwards ? step : behind_step);
  const double la = std::log(rightwards ? behind : ahead) - std::log(peak);
  const double lb = std::log(rightwards ? ahead : behind) - std::log(peak);
  // ln f - ln f(start) = c1 x + c2 x^2 / 2 through (a, la), (0, 0), (b, lb).
  const double c2 = 2 * (lb / b - la / a) / (b - a);
  const double c1 = la / a - c2 * a / 2;
  if (c2 < 0) {
    width = std::clamp(1.0 / std::sqrt(-c2), 0.05 * width, 2.0 * range_width);
    start += std::clamp(-c1 / c2, a, b);
  }
}

OuterRule::OuterRule(double log_q0, RangeProbability& range, const LogScaleDensity& g,
                     const Accuracy& accuracy)
    : range_(&range), g_(&g), centre_(log_q0) {
  double start = 0;
  double width = 0;
  find_peak(start, width);
  // The step also resolves the turn of the range probability, which may be
  // sharper than the peak.
  const double h = std::min(accuracy.u_step * std::min(width, range.log_width()), accuracy.u_most);
  const double fold_at = start - accuracy.u_fold * width;
  const double fold = width;
  // Shifts of up to one width keep the integrand well inside the nodes: each
  // side runs on for two widths beyond the point where it stopped adding.
  reach_ = width;
  const int margin = static_cast<int>(std::ceil(2 * width / h));

  double total = 0;
  for (const int direction : {+1, -1}) {
    double previous = 0;
    int small = 0;
    int beyond = -1;
    for (int i = direction > 0 ? 0 : -1; std::abs(i) < 100000; i += direction) {
      const double t = start + i * h;
      const double e = t < fold_at + 40 * fold ? std::exp((fold_at - t) / fold) : 0.0;
      const double u = t - fold * e;
      if (u < -745.0) break;  // e^u is no longer a double
      const double r = range(std::exp(centre_ + u));
      const double weight = h * (1 + e);
      const double f = weight * g(u) * r;
      nodes_.push_back({u, weight * r});
      total += f;
      if (beyond >= 0) {
        if (++beyond >= margin) break;
        continue;
      }
      small = f <= accuracy.stop * total && (f <= previous || i == 0) ? small + 1 : 0;
      if (small == 2) beyond = 0;
      previous = f;
    }
  }
}

double OuterRule::probability(double x, double* derivative) const {
  const double shift = x - centre_;
  double sum = 0;
  double slope = 0;
  for (const Node& node : nodes_) {
    const double u = node.u - shift;
    const double f = node.weight * (*g_)(u);
    sum += f;
    slope -= f * g_->log_slope(u);
  }
  if (derivative != nullptr) *derivative = slope;
  return sum;
}

// ---------------------------------------------------------------------------
// Root search in x = ln q.

// Infinite df: ln P of the range at e^x minus ln target, made increasing in x,
// solved by secant steps inside a bracket, with bisection when a step falls
// outside it or the bracket shrinks too slowly.
double solve_range(RangeProbability& range, double log_target, double x0, double tolerance) {
  const double sign = range.side() == Side::above ? -1.0 : 1.0;
  auto excess = [&](double x) { return sign * (std::log(range(std::exp(x))) - log_target); };
  double lo = x0;
  double f_lo = excess(lo);
  double hi = lo;
  double f_hi = f_lo;
  for (double step = 0.25; f_lo > 0 && step < 1e3; step *= 2) {
    hi = lo;
    f_hi = f_lo;
    lo -= step;
    f_lo = excess(lo);
  }
  for (double step = 0.25; !(f_hi > 0) && step < 1e3; step *= 2) {
    if (f_hi == 0) return hi;
    lo = hi;
    f_lo = f_hi;
    hi += step;
    f_hi = excess(hi);
  }
  if (!(f_lo < 0 && f_hi > 0)) return kNaN;
  double x_old = lo;
  double f_old = f_lo;
  double x = hi;
  double f = f_hi;
  double width = hi - lo;
  for (int iteration = 0; iteration < 200 && hi - lo > tolerance; ++iteration) {
    double next = 0.5 * (lo + hi);
    if (std::isfinite(f) && std::isfinite(f_old) && f != f_old) {
      const double secant = x - f * (x - x_old) / (f - f_old);
      if (secant > lo && secant < hi) next = secant;
    }
    if (iteration % 4 == 3) {
      if (hi - lo > 0.25 * width) next = 0.5 * (lo + hi);
      width = hi - lo;
    }
    const double moved = std::fabs(next - x);
    x_old = x;
    f_old = f;
    x = next;
    f = excess(x);
    if (f == 0) return x;
    (f < 0 ? lo : hi) = x;
    if (moved < 0.01 * tolerance) break;
  }
  return x;
}

// Finite df: Newton's method on ln P - ln target in x, the outer rule being
// laid again whenever x leaves its reach.  The steps are kept inside the
// bracket found so far, with bisection when one would leave it.  NaN if the
// search does not settle.
double solve_studentized(RangeProbability& range, const LogScaleDensity& g, double log_target,
                         double x0, const Accuracy& accuracy) {
  constexpr double kLongestStep = 8.0;  // in ln q
  const double sign = range.side() == Side::above ? -1.0 : 1.0;
  double lo = -kInf;
  double hi = kInf;
  double x = x0;
  OuterRule rule(x, range, g, accuracy);
  for (int iteration = 0; iteration < 300; ++iteration) {
    if (std::fabs(x - rule.centre()) > rule.reach()) rule = OuterRule(x, range, g, accuracy);
    double derivative = 0;
    const double p = rule.probability(x, &derivative);
    const double f = sign * (std::log(p) - log_target);
    if (f == 0) return x;
    (f < 0 ? lo : hi) = x;
    double step = -f / (sign * derivative / p);
    if (!std::isfinite(step)) step = f < 0 ? 1.0 : -1.0;
    step = std::clamp(step, -kLongestStep, kLongestStep);
    if (std::fabs(step) < accuracy.solve) return x + step;
    double next = x + step;
    if (!(next > lo && next < hi)) {
      if (std::isfinite(lo) && std::isfinite(hi)) {
        next = 0.5 * (lo + hi);
      } else {
        next = std::isfinite(lo) ? lo + 1.0 : hi - 1.0;
      }
    }
    if (hi - lo < accuracy.solve) return next;
    x = next;
  }
  return kNaN;
}

bool valid_shape(int k, double df) { return k >= 2 && df >= 1; }

// P(Q <= q) or P(Q > q), the smaller of the two integrated directly and the
// other as its complement.
double tail_probability(double q, int k, double df, Side wanted) {
  if (!valid_shape(k, df) || std::isnan(q)) return kNaN;
  if (!(q > 0)) return wanted == Side::below ? 0.0 : 1.0;
  if (q == kInf) return wanted == Side::below ? 1.0 : 0.0;
  const bool infinite = df >= kEffectivelyInfiniteDf;
  const LogScaleDensity g(infinite ? 1.0 : df);
  const double x = std::log(q);
  auto integrate = [&](Side side) {
    RangeProbability range(k, side, kFine);
    return infinite ? range(q) : OuterRule(x, range, g, kFine).probability(x);
  };
  const double upper = integrate(Side::above);
  if (upper < 0.5) return wanted == Side::above ? upper : 1.0 - upper;
  const double lower = integrate(Side::below);
  return wanted == Side::below ? lower : 1.0 - lower;
}

// ln P(Q > e^x) at any x, for laying the table of one design: the outer
// rules are kept, each used wherever x lies within its reach, so that each
// value costs a sum over the outer nodes once the rules along x are laid.
// The Chebyshev series of f on [-1, 1] from its values at the nodes
// t_j = cos(pi (j + 1/2) / N), and its value at t by Clenshaw's recurrence.
template <std::size_t N>
double chebyshev_node(std::size_t j) {
  return std::cos(std::numbers::pi * (static_cast<double>(j) + 0.5) / static_cast<double>(N));
}

template <std::size_t N>
std::array<double, N> chebyshev_terms(const std::array<double, N>& values) {
  std::array<double, N> terms{};
  for (std::size_t i = 0; i < N; ++i) {
    double sum = 0;
    for (std::size_t j = 0; j < N; ++j) {
      sum += values[j] * std::cos(std::numbers::pi * static_cast<double>(i) *
                                  (static_cast<double>(j) + 0.5) / static_cast<double>(N));
    }
    terms[i] = (i == 0 ? 1.0 : 2.0) * sum / static_cast<double>(N);
  }
  return terms;
}

template <std::size_t N>
double chebyshev_sum(const std::array<double, N>& terms, double t) {
  double b1 = 0;
  double b2 = 0;
  for (std::size_t i = N - 1; i > 0; --i) {
    const double b = 2 * t * b1 - b2 + terms[i];
    b2 = b1;
    b1 = b;
  }
  return t * b1 - b2 + terms[0];
}

}  // namespace

double studentized_range_cdf(double q, int k, double df) {
  return tail_probability(q, k, df, Side::below);
}

double studentized_range_upper(double q, int k, double df) {
  return tail_probability(q, k, df, Side::above);
}

double studentized_range_quantile(double alpha, int k, double df) {
  if (!valid_shape(k, df) || !(alpha > 0 && alpha < 1)) return kNaN;
  const Side side = alpha <= 0.5 ? Side::above : Side::below;
  const double log_target = std::log(side == Side::above ? alpha : 1.0 - alpha);
  RangeProbability range(k, side, kFine);
  // Without the outer integral each step is cheap: solve to the last digits.
  const double x_infinite =
      solve_range(range, log_target, std::log(range.typical()), 0.01 * kFine.solve);
  if (df >= kEffectivelyInfiniteDf || std::isnan(x_infinite)) return std::exp(x_infinite);

  // A start: the point for infinite df corrected as for k = 2 (Student's t)
  // to the first order in 1 / df, or, for the heavy tails of small df, the
  // tail law P(Q > q) ~ c E[R^df] / q^df if larger, with c = a^(a-1) / Gamma(a),
  // a = df / 2, from P(S <= s) ~ c s^df, and ln R taken as normal.  Then a
  // coarse search and the fine one.
  const LogScaleDensity g(df);
  const double q_infinite = std::exp(x_infinite);
  const double x_corrected =
      x_infinite + std::log1p((0.5 * q_infinite * q_infinite + 1) / (4 * df));
  double x0 = x_corrected;
  if (side == Side::above && df <= kHeavyTailDf) {
    const double a = 0.5 * df;
    const double log_c = (a - 1) * std::log(a) - std::lgamma(a);
    const double spread = range.log_width();
    const double x_tail =
        std::log(range.typical()) + 0.5 * df * spread * spread + (log_c - log_target) / df;
    x0 = std::max(x0, x_tail);
  }
  RangeProbability coarse_range(k, side, kCoarse);
  const double x_coarse = solve_studentized(coarse_range, g, log_target, x0, kCoarse);
  if (std::isnan(x_coarse)) return kNaN;
  return std::exp(solve_studentized(range, g, log_target, x_coarse, kFine));
}

UpperTail::UpperTail(int k, double df) : k_(k), df_(df) {
  if (!valid_shape(k, df)) return;
  valid_ = true;
  // The ends: where P(Q <= q) is 2^-53, and where P(Q > q) is the least
  // normal double.
  const double low = studentized_range_quantile(1.0 - 0x1p-53, k, df);
  const double high = studentized_range_quantile(std::numeric_limits<double>::min(), k, df);
  if (!(low > 0 && high > low && std::isfinite(high))) {
    direct_ = true;
    return;
  }
  lowest_ = std::log(low);
  highest_ = std::log(high);

  const LogScaleDensity g(df >= kEffectivelyInfiniteDf ? 1.0 : df);
  // Pieces of [from, to] of ln P = f(x), split in halves until the series
  // meets f between its nodes to 2e-13 and a few roundings of f itself.
  // Over each piece f is one smooth function (one outer rule, or the range
  // alone), so the halving converges geometrically.
  constexpr std::array<double, 4> kChecks = {-0.93, -0.41, 0.27, 0.81};  // between nodes
  constexpr std::size_t kMostPieces = 1 << 16;
  bool ended = false;  // P(Q > q) fell below the doubles before the upper end
  const double log_least_normal = std::log(std::numeric_limits<double>::min());
  const auto fit = [&](double from, double to, auto&& f) {
    std::vector<std::pair<double, double>> pending = {{from, to}};
    while (!pending.empty() && !direct_ && !ended) {
      const auto [a, b] = pending.back();
      pending.pop_back();
      const double middle = 0.5 * (a + b);
      const double half = 0.5 * (b - a);
      std::array<double, kTerms> values{};
      for (std::size_t j = 0; j < kTerms; ++j) {
        values[j] = f(middle + half * chebyshev_node<kTerms>(j));
      }
      if (!std::all_of(values.begin(), values.end(),
                       [&](double v) { return v >= log_least_normal; })) {
        // P(Q > q) no longer a normal double, or no longer a double at all:
        // near the least normal double the integrand falls below the
        // smallest one before its peak is found.  From this piece on P(Q > q)
        // is taken as 0.
        if (a > lowest_) {
          highest_ = a;
          ended = true;
        } else {
          direct_ = true;
        }
        break;
      }
      Piece piece{a, b, chebyshev_terms(values)};
      bool fits = true;
      for (const double t : kChecks) {
        const double v = f(middle + half * t);
        fits = fits && std::fabs(chebyshev_sum(piece.terms, t) - v) <= 2e-13 + 4e-15 * std::fabs(v);
      }
      if (fits) {
        pieces_.push_back(piece);
      } else if (half < 1e-12 * (highest_ - lowest_) ||
                 pieces_.size() + pending.size() > kMostPieces) {
        direct_ = true;
      } else {
        pending.emplace_back(middle, b);
        pending.emplace_back(a, middle);
      }
    }
  };
  // Below the median ln P comes from P(Q <= q), above it from P(Q > q), as
  // in studentized_range_upper: the smaller of the two keeps its relative
  // accuracy.
  const auto log_upper = [](Side side, double p) {
    return side == Side::above ? std::log(p) : std::log1p(-p);
  };
  const auto lay = [&](Side side, double from, double to) {
    RangeProbability range(k, side, kFine);
    if (df >= kEffectivelyInfiniteDf) {
      fit(from, to, [&](double x) { return log_upper(side, range(std::exp(x))); });
      return;
    }
    // Each outer rule serves the stretch of x within its reach of its
    // centre, laid from left to right, each centre one reach on from the end
    // of the stretch before.
    double reach = OuterRule(from, range, g, kFine).reach();
    while (from < to && !direct_ && !ended) {
      OuterRule rule(from + reach, range, g, kFine);
      if (rule.reach() < reach) rule = OuterRule(from + rule.reach(), range, g, kFine);
      reach = rule.reach();
      if (!(reach > 0)) {
        direct_ = true;
        return;
      }
      const double end = std::min(rule.centre() + reach, to);
      fit(from, end, [&](double x) { return log_upper(side, rule.probability(x)); });
      from = end;
    }
  };
  const double median = std::log(studentized_range_quantile(0.5, k, df));
  if (!(median > lowest_ && median < highest_)) {
    direct_ = true;
  } else {
    lay(Side::below, lowest_, median);
    lay(Side::above, median, highest_);
  }
  if (direct_) pieces_.clear();
}

double UpperTail::operator()(double q) const {
  if (!valid_ || std::isnan(q)) return kNaN;
  if (direct_) return studentized_range_upper(q, k_, df_);
  if (!(q > 0)) return 1.0;
  const double x = std::log(q);
  if (x <= lowest_) return 1.0;
  if (!(x < highest_)) return 0.0;
  const auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), x,
                                      [](double at, const Piece& p) { return at < p.to; });
  const Piece& p = piece == pieces_.end() ? pieces_.back() : *piece;
  const double t = std::clamp((x - p.from) / (p.to - p.from) * 2.0 - 1.0, -1.0, 1.0);
  return std::min(1.0, std::exp(chebyshev_sum(p.terms, t)));
}

}  // namespace taxweight::studentized
