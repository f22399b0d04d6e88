// The dialogue of a measured character: the number of specimens, the table
// value q of the Tukey test and every measurement, then the degree from the
// analysis of variance.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "console/answer_reader.h"
#include "console/screen_writer.h"
#include "weighting/run_state.h"
#include "weighting/tables.h"

namespace taxweight::weighting {

// The measurements, species by species: dadox(i, j), specimen i of species
// j, is at entry(entry(table, j), i). A null answer leaves a cell as an
// earlier character left it, so every answer has its own cell, for 999
// specimens of 100 species. The table comes zeroed from calloc, whose
// untouched pages cost no memory: a group uses only the pages of its own
// species.
using MeasurementTable =
    std::array<std::array<float, table_size(kMaxSpecimens)>, table_size(kMaxSpecies)>;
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
  float qtukey = 0.0f;   // the table value q of the Tukey test
  MeasurementTablePtr dadox = allocate_measurement_table();
  std::array<float, table_size(kMaxSpecies)> somac{};     // sums per species
  std::array<float, table_size(kMaxSpecies)> mediacol{};  // means per species
};

// The dialogue of one measured character of the group in `run`; returns D.
// Precondition: run.nuto is at most kMaxSpecies.
float run_continuous_analysis(console::ScreenWriter& out, console::AnswerReader& in,
                              const RunState& run, ContinuousTables& tables);

}  // namespace taxweight::weighting
