// The sweep's only door into weighting/: a grouping of species or a measured
// design in, the bits of the analysis out. Everything else in the sweep is
// plain C++, so a change of the analyses' interface is a change here alone.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace taxweight::sweep {

struct DiscreteBits {
  std::int64_t prod = 0;  // the product of the counts per state
  float g = 0, d = 0, wd = 0, wa = 0;
};

// The discrete degree of one grouping: counts[i] species in state i + 1, the
// species numbered in state order.
DiscreteBits weigh_discrete(std::span<const std::int32_t> counts);

struct ContinuousBits {
  float varres = 0, dms = 0, d = 0, wd = 0, wa = 0;
};

// One measured design: `species` species of `specimens` specimens each, the
// table value q, and the measurements species by species.
struct Design {
  std::int32_t species = 0;
  std::int32_t specimens = 0;
  float q = 0;
  std::span<const float> measurements;
};

class ContinuousWeigher {
 public:
  ContinuousWeigher();
  ~ContinuousWeigher();
  ContinuousWeigher(const ContinuousWeigher&) = delete;
  ContinuousWeigher& operator=(const ContinuousWeigher&) = delete;
  ContinuousBits weigh(const Design& design);

 private:
  struct Tables;
  std::unique_ptr<Tables> tables_;
};

}  // namespace taxweight::sweep
