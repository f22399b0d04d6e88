// The degree of a measured character: analysis of variance and the Tukey
// comparison of all pairs of species means.
//
// Every step is evaluated in extended precision from the stored
// single-precision operands and rounded to single precision when stored.
// Degenerate designs give infinities and NaN, never a stop: with one specimen
// per species the residual mean square is 0/0, no pair counts, and D = 5.
#include "weighting/continuous_analysis.h"

#include <cassert>
#include <cstddef>

#include "weighting/extended.h"

namespace taxweight::weighting {

namespace {

// The three running sums, measurement by measurement in entry order: the
// grand sum, the grand sum of squares (the square not rounded first) and the
// sum of each species.
void running_sums(const MeasuredCharacter& c, ContinuousDegree& r, std::span<float> somac) {
  r.somat = 0.0f;
  r.soma2t = 0.0f;
  for (std::size_t j = 0; j < c.species.size(); ++j) {
    float& sum = somac[j];
    sum = 0.0f;
    for (const float x : c.species[j]) {
      const Extended e(x);
      r.somat = (Extended(r.somat) + e).to_float();
      r.soma2t = (Extended(r.soma2t) + e * e).to_float();
      sum = (Extended(sum) + e).to_float();
    }
  }
}

// The analysis of variance down to the least significant difference.
void analysis_of_variance(const MeasuredCharacter& c, ContinuousDegree& r,
                          std::span<const float> somac, std::span<float> mediacol) {
  const Extended rnex(r.rnex);
  for (std::size_t j = 0; j < somac.size(); ++j) {
    mediacol[j] = (Extended(somac[j]) / rnex).to_float();
  }
  // Correction factor: the squared grand sum over the integer count of
  // measurements, the square not rounded first.
  const Extended somat(r.somat);
  r.fc = ((somat * somat) / Extended(c.nuto * c.nex)).to_float();
  r.sqdtot = (Extended(r.soma2t) - Extended(r.fc)).to_float();
  r.soma2c = 0.0f;
  for (const float sum : somac) {
    const Extended s(sum);
    r.soma2c = (Extended(r.soma2c) + (s * s) / rnex).to_float();
  }
  r.sqdcol = (Extended(r.soma2c) - Extended(r.fc)).to_float();
  r.sqdres = (Extended(r.sqdtot) - Extended(r.sqdcol)).to_float();
  // A sum of squares cannot be negative. When no species varies, the
  // single-precision running sums can still cancel to slightly below zero
  // (-31 for species measured all alike); its root would be NaN, and no pair
  // would count as alike. Taken as 0, as for a design whose sums cancel
  // exactly. A NaN and both zeros stay as they are.
  if (r.sqdres < 0.0f) r.sqdres = 0.0f;
  r.varres = (Extended(r.sqdres) / Extended(r.gl.glres)).to_float();
  r.dpres = sqrt(Extended(r.varres)).to_float();
  // dms = q * s_res / sqrt(n): sqrt(n) rounded to single precision first,
  // the product not.
  const float root_n = sqrt(rnex).to_float();
  r.dms = ((Extended(c.qtukey) * Extended(r.dpres)) / Extended(root_n)).to_float();
}

}  // namespace

DegreesOfFreedom degrees_of_freedom(std::int32_t nuto, std::int32_t nex) {
  DegreesOfFreedom gl;
  gl.gltot = nuto * nex - 1;
  gl.glcol = nuto - 1;
  gl.glres = gl.gltot - gl.glcol;  // nuto (nex - 1)
  return gl;
}

bool means_alike(float a, float b, float dms) {
  return abs(Extended(a) - Extended(b)).to_float() <= dms;
}

std::int64_t pairs_alike(std::span<const float> means, float dms) {
  // Pairs (1,2), (1,3), ..., (n-1,n).
  std::int64_t alike = 0;
  for (std::size_t j = 0; j < means.size(); ++j) {
    for (std::size_t jk = j + 1; jk < means.size(); ++jk) {
      if (means_alike(means[j], means[jk], dms)) ++alike;
    }
  }
  return alike;
}

ContinuousDegree continuous_degree(const MeasuredCharacter& c, std::span<float> somac,
                                   std::span<float> mediacol) {
  const std::size_t species = c.nuto > 0 ? static_cast<std::size_t>(c.nuto) : 0;
  assert(c.species.size() == species && somac.size() == species && mediacol.size() == species);
  ContinuousDegree r;
  r.rnex = to_float(std::int64_t{c.nex});
  r.rnuto = to_float(std::int64_t{c.nuto});
  r.gl = degrees_of_freedom(c.nuto, c.nex);

  running_sums(c, r, somac);
  analysis_of_variance(c, r, somac, mediacol);

  // The method counts the pairs alike in single precision, one at a time;
  // that is exact up to 2^24 pairs (5,793 species). The count is kept as an
  // integer and rounded once, so that larger groups still count every pair.
  const auto n = static_cast<std::int64_t>(species);
  r.cont = n * (n - 1) / 2;
  r.zsoma = to_float(pairs_alike(mediacol, r.dms));
  r.num = (Extended(2) * Extended(r.zsoma)).to_float();
  const Extended rnuto(r.rnuto);
  r.den = ((rnuto - Extended(1)) * rnuto).to_float();
  // D = (1 - num/den) * 5, the quotient not rounded first.
  r.d = ((Extended(1) - Extended(r.num) / Extended(r.den)) * Extended(5)).to_float();
  return r;
}

}  // namespace taxweight::weighting
