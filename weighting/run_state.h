// The run state of the dialogue: mode, species and the current character,
// set by the driver and read by the screens of the analyses and the report.
#pragma once

#include <array>
#include <cstdint>

#include "text/fixed_text.h"
#include "weighting/tables.h"

namespace taxweight::weighting {

struct RunState {
  std::int32_t tipo = 0;  // 1 discrete variables, 2 continuous variables
  std::int32_t nuto = 0;  // number of species
  std::array<text::Name, table_size(kMaxSpecies)> nomuto{};
  std::int32_t j = 0;        // the species being named
  text::Name nomcarac{};     // the current character
  text::FixedText<1> bra{};  // one blank
  std::array<text::FixedText<30>, 5> graud{};
  std::int32_t icod = 0;  // the closing answer
};

}  // namespace taxweight::weighting
