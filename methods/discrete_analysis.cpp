// The degree of a discrete character from the geometric mean of the species
// per state, in the order and precision of the method.
// Tested in tests/methods/methods_test.cpp, tests/sweep/sweep_adapter.cpp.
#include "methods/discrete_analysis.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "methods/extended.h"

namespace taxweight::methods {

namespace {

// The product of the counts, or false when it leaves the 64-bit range. A zero
// count makes the product 0 whatever the others are.
bool exact_product(std::span<const std::int32_t> counts, std::int64_t& prod) {
  prod = 1;
  for (const std::int32_t count : counts) {
    if (count == 0) {
      prod = 0;
      return true;
    }
  }
  for (const std::int32_t count : counts) {
    if (prod > std::numeric_limits<std::int64_t>::max() / count) return false;
    prod *= count;
  }
  return true;
}

// The geometric mean: the product converted to single precision, raised to
// the exponent in double precision, rounded to single precision.
//
// Beyond 64 bits (only groups of more than 100 species get there: the
// largest product of counts adding up to 100 is 3^32 * 4), the product is not
// formed, since it soon leaves the range of single precision too (from about
// 240 species on) and its power would be an infinity. There g is
// exp(exponent * sum of ln(count)) in double precision, rounded to single
// precision: the same power of the exact product, without the rounding of
// the product to single precision.
float geometric_mean(std::span<const std::int32_t> counts, const DiscreteDegree& r,
                     float exponent) {
  const auto e = static_cast<double>(exponent);
  if (r.product_fits) {
    return stored_float(static_cast<float>(std::pow(static_cast<double>(to_float(r.product)), e)));
  }
  double log_prod = 0.0;
  for (const std::int32_t count : counts) log_prod += std::log(static_cast<double>(count));
  return stored_float(static_cast<float>(std::exp(e * log_prod)));
}

}  // namespace

DiscreteDegree discrete_degree(std::span<const std::int32_t> somasta, std::int32_t nuto) {
  assert(somasta.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
  DiscreteDegree r;
  r.product_fits = exact_product(somasta, r.product);
  if (!r.product_fits) r.product = 0;
  r.state_count = to_float(static_cast<std::int64_t>(somasta.size()));
  r.species_count = to_float(std::int64_t{nuto});

  // The exponent 1/nusta is rounded to single precision first: 0.33333334
  // for three states, slightly above one third.
  const float exponent = (Extended(1) / Extended(r.state_count)).to_float();
  r.geometric_mean = geometric_mean(somasta, r, exponent);

  if (nuto < 1) {  // with no species there is nothing to separate or gather
    r.d = std::numeric_limits<float>::quiet_NaN();
    return r;
  }
  // D = 5 (n - 2g) / (n - 2), in extended precision, rounded once.
  const Extended n(r.species_count);
  const Extended numerator = (Extended(r.geometric_mean) * Extended(-2) + n) * Extended(5);
  r.d = (numerator / (n - Extended(2))).to_float();
  r.refused = r.d < 0.0f || r.d > 5.0f;  // NaN fails both tests and is not refused
  return r;
}

}  // namespace taxweight::methods
