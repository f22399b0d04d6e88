// The analysis of a measured character: a one-way analysis of variance with
// the species as treatments, and the Tukey comparison of every pair of
// species means with the least significant difference
//   dms = q * sqrt(residual mean square) / sqrt(specimens per species).
// D is five times the share of pairs whose means differ by more than dms.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace taxweight::weighting {

struct Session;

inline constexpr std::int32_t kMaxGroup = 100;       // species, as the species table
inline constexpr std::int32_t kMaxSpecimens = 999;   // the most a 3-column answer can say
inline constexpr std::int32_t kMaxPairs = kMaxGroup * (kMaxGroup - 1) / 2;

// The measurements, species by species: dadox(i, j), specimen i of species
// j, is at [j - 1][i - 1]. A null answer leaves a cell as an earlier character
// left it, so every answer has its own cell, for 999 specimens of 100
// species. The table comes zeroed from calloc, whose untouched pages cost no
// memory: a group uses only the pages of its own species.
using MeasurementTable = std::array<std::array<float, kMaxSpecimens>, kMaxGroup>;
struct FreeMeasurementTable {
  void operator()(MeasurementTable* table) const { std::free(table); }
};
using MeasurementTablePtr = std::unique_ptr<MeasurementTable, FreeMeasurementTable>;
inline MeasurementTablePtr allocate_measurement_table() {
  void* zeroed = std::calloc(1, sizeof(MeasurementTable));
  if (zeroed == nullptr) throw std::bad_alloc();
  return MeasurementTablePtr(static_cast<MeasurementTable*>(zeroed));
}

struct ContinuousTables {
  std::int32_t nex = 0;  // specimens per species
  std::int32_t gltot = 0, glcol = 0, glres = 0;  // degrees of freedom
  std::int32_t cont = 0;  // pairs compared
  float rnex = 0.0f, rnuto = 0.0f;
  float qtukey = 0.0f;    // the table value q of the Tukey test
  MeasurementTablePtr dadox = allocate_measurement_table();
  std::array<float, kMaxGroup> somac{};     // sums per species
  std::array<float, kMaxGroup> mediacol{};  // means per species
  float somat = 0.0f, soma2t = 0.0f, soma2c = 0.0f;
  float fc = 0.0f;  // correction factor
  float sqdtot = 0.0f, sqdcol = 0.0f, sqdres = 0.0f;
  float varres = 0.0f, dpres = 0.0f;
  float dms = 0.0f;  // least significant difference of the Tukey test
  std::array<float, kMaxPairs> difmed{};  // |mean difference| per pair
  float zsoma = 0.0f;  // pairs counted as alike
  float num = 0.0f, den = 0.0f;
};

// Starts the sums of a character of `nuto` species with `nex` specimens each.
void begin_measurements(ContinuousTables& tables, std::int32_t nuto, std::int32_t nex);

// Adds measurement x of species j (1-based) to the running sums.
void add_measurement(ContinuousTables& tables, std::int32_t j, float x);

// The analysis of variance and the pair comparison; returns D. The
// intermediate values stay in `tables`.
float continuous_degree(ContinuousTables& tables, std::int32_t nuto);

// The dialogue of one measured character; ends with D in the session's report.
void run_continuous_analysis(Session& session);

}  // namespace taxweight::weighting
