// The calls of the sweep into weighting/: the plain functions of the methods.
#include "sweep_adapter.h"

#include <vector>

#include "methods/continuous_analysis.h"
#include "methods/discrete_analysis.h"
#include "methods/grade_report.h"

namespace taxweight::sweep {

namespace w = taxweight::methods;

namespace {

// Lays out a grouping or a measured design as the arguments of the plain analysis functions and
// copies their results into the sweep's own structs. Both paths end in this helper, which derives
// the two weights from the degree, so d must be set before it is called.
void weights(float d, float& wd, float& wa) {
  const w::Weights weights = w::compute_weights(d);
  wd = weights.wd;
  wa = weights.wa;
}

}  // namespace

DiscreteBits weigh_discrete(std::span<const std::int32_t> counts) {
  // The total is derived from the groups, so the two always agree: counts 3, 2 give 5 species.
  std::int32_t species = 0;
  for (const std::int32_t count : counts) species += count;
  const w::DiscreteDegree degree = w::discrete_degree(counts, species);
  DiscreteBits bits;
  bits.d = degree.d;
  bits.prod = degree.product;
  bits.g = degree.geometric_mean;
  weights(bits.d, bits.wd, bits.wa);
  return bits;
}

// Kept between calls, so that a later design no larger than an earlier one needs no new
// allocation.
struct ContinuousWeigher::Tables {
  std::vector<std::span<const float>> rows;
  std::vector<float> somac, mediacol;
};

ContinuousWeigher::ContinuousWeigher() : tables_(std::make_unique<Tables>()) {}
// Defined here because unique_ptr can delete Tables only where the type is complete.
ContinuousWeigher::~ContinuousWeigher() = default;

ContinuousBits ContinuousWeigher::weigh(const Design& design) {
  Tables& t = *tables_;
  const auto species = static_cast<std::size_t>(design.species);
  const auto specimens = static_cast<std::size_t>(design.specimens);
  t.rows.resize(species);
  // Rows are views, not copies: with 3 specimens, species 1 covers measurements 3 to 5. The span
  // must hold species * specimens values.
  for (std::size_t j = 0; j < species; ++j)
    t.rows[j] = design.measurements.subspan(j * specimens, specimens);
  t.somac.resize(species);
  t.mediacol.resize(species);
  const w::MeasuredCharacter character{design.species, design.specimens, design.q, t.rows};
  const w::ContinuousDegree degree = w::continuous_degree(character, t.somac, t.mediacol);
  ContinuousBits bits;
  bits.d = degree.d;
  bits.varres = degree.residual_mean_square;
  bits.dms = degree.lsd;
  weights(bits.d, bits.wd, bits.wa);
  return bits;
}

}  // namespace taxweight::sweep
