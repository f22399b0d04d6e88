// The calls of the sweep into weighting/, through today's interface of the
// analyses and the report.
#include "sweep_adapter.h"

#include <array>

#include "weighting/continuous_analysis.h"
#include "weighting/discrete_analysis.h"
#include "weighting/grade_report.h"

namespace taxweight::sweep {

namespace w = taxweight::weighting;

namespace {

void weights(float d, float& wd, float& wa) {
  w::Report report;
  report.d = d;
  w::compute_weights(report);
  wd = report.wd;
  wa = report.wa;
}

}  // namespace

// The code matrix is kept from one grouping to the next: only the species
// whose state changes are recoded, which keeps ten million groupings cheap.
struct DiscreteWeigher::Tables {
  w::DiscreteTables t;
  std::array<std::int32_t, w::kMaxStates> state_of{};  // 0: never coded
};

DiscreteWeigher::DiscreteWeigher() : tables_(std::make_unique<Tables>()) {}
DiscreteWeigher::~DiscreteWeigher() = default;

DiscreteBits DiscreteWeigher::weigh(std::span<const std::int32_t> counts) {
  auto& [t, state_of] = *tables_;
  std::size_t species = 0;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    const auto state = static_cast<std::int32_t>(s + 1);
    for (std::int32_t c = 0; c < counts[s]; ++c, ++species) {
      std::int32_t& coded = state_of[species];
      if (coded == state) continue;
      if (coded != 0) t.mat[static_cast<std::size_t>(coded - 1)][species] = 0.0f;
      t.mat[s][species] = 1.0f;
      coded = state;
    }
  }
  DiscreteBits bits;
  bits.d = w::discrete_degree(t, static_cast<std::int32_t>(counts.size()),
                              static_cast<std::int32_t>(species));
  bits.prod = t.prod;
  bits.g = t.g;
  weights(bits.d, bits.wd, bits.wa);
  return bits;
}

struct ContinuousWeigher::Tables {
  w::ContinuousTables t;
};

ContinuousWeigher::ContinuousWeigher() : tables_(std::make_unique<Tables>()) {}
ContinuousWeigher::~ContinuousWeigher() = default;

ContinuousBits ContinuousWeigher::weigh(const Design& design) {
  w::ContinuousTables& t = tables_->t;
  w::begin_measurements(t, design.species, design.specimens);
  t.qtukey = design.q;
  std::size_t next = 0;
  for (std::int32_t j = 1; j <= design.species; ++j) {
    for (std::int32_t i = 1; i <= design.specimens; ++i) {
      w::add_measurement(t, j, design.measurements[next++]);
    }
  }
  ContinuousBits bits;
  bits.d = w::continuous_degree(t, design.species);
  bits.varres = t.varres;
  bits.dms = t.dms;
  weights(bits.d, bits.wd, bits.wa);
  return bits;
}

}  // namespace taxweight::sweep
