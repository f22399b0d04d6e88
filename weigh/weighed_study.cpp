// What the records of a weighed study say of themselves.
#include "weigh/weighed_study.h"

#include <algorithm>

namespace taxweight::datafile {

bool WeighedStudy::all_weighed() const {
  return std::all_of(characters.begin(), characters.end(),
                     [](const CharacterWeight& c) { return c.weighed; });
}

DiscreteColumn discrete_column(const DiscreteData& data, std::size_t species) {
  DiscreteColumn column;
  if (data.state_of.size() != species) return column;
  // The states in use, numbered anew in their order: -1 for one no species shows.
  std::vector<std::int32_t> renumbered(data.states.size(), -1);
  for (const std::int32_t state : data.state_of) {
    if (DiscreteData::coded(state)) renumbered[static_cast<std::size_t>(state)] = 0;
  }
  for (std::size_t s = 0; s < data.states.size(); ++s) {
    if (renumbered[s] < 0) continue;
    if (column.states.size() == DiscreteColumn::kMostStates) return DiscreteColumn{};
    renumbered[s] = static_cast<std::int32_t>(column.states.size());
    column.states.push_back(data.states[s]);
  }
  column.cells.reserve(species);
  for (const std::int32_t state : data.state_of) {
    const std::int32_t cell =
        DiscreteData::coded(state) ? renumbered[static_cast<std::size_t>(state)] : state;
    column.cells.push_back(static_cast<std::int8_t>(cell));
  }
  return column;
}

std::string joined_notes(const CharacterWeight& character) {
  std::string line;
  for (const std::string& note : character.notes) {
    if (!line.empty()) line += "; ";
    line += note;
  }
  return line;
}

}  // namespace taxweight::datafile
