// Characters of a study built by hand, as the readers would give them, for
// the tests of the weighing and its exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "study/study.h"

namespace taxweight::test_support {

// A discrete character: each species' state as an index into `states`, or
// a negative code of DiscreteData.
inline datafile::Character discrete(std::string name, std::vector<std::string> states,
                                    std::vector<std::int32_t> state_of) {
  datafile::Character c;
  c.name = std::move(name);
  c.kind = datafile::CharacterKind::discrete;
  c.discrete.states = std::move(states);
  c.discrete.state_of = std::move(state_of);
  return c;
}

// A continuous character: each entry the measurements of one species.
inline datafile::Character continuous(std::string name,
                                      const std::vector<std::vector<float>>& species) {
  datafile::Character c;
  c.name = std::move(name);
  c.kind = datafile::CharacterKind::continuous;
  c.continuous.start.push_back(0);
  for (const auto& values : species) {
    c.continuous.values.insert(c.continuous.values.end(), values.begin(), values.end());
    c.continuous.start.push_back(c.continuous.values.size());
  }
  return c;
}

}  // namespace taxweight::test_support
