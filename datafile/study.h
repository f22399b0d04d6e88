// A study as the data files hold it: the species of one group and their
// characters, discrete or continuous, in the order of the file. The readers
// fill it; the weighing reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taxweight::datafile {

enum class CharacterKind { discrete, continuous };

// A discrete character: each species' state, as an index into `states`.
struct DiscreteData {
  static constexpr std::int32_t kLeftOut =
      -1;                              // missing, a gap, polymorphic, or rows that disagree
  std::vector<std::string> states;     // the states observed among the species coded, in order
  std::vector<std::int32_t> state_of;  // one entry per species of the study
};

// A continuous character: the measurements of each species, species by
// species, each species' in the order of its rows; empty and missing cells
// are left out.
struct ContinuousData {
  std::vector<float> values;
  std::vector<std::size_t>
      start;  // species j's values are values[start[j]] .. values[start[j + 1] - 1]
  std::size_t specimens(std::size_t species) const { return start[species + 1] - start[species]; }
};

struct Character {
  std::string name;
  CharacterKind kind = CharacterKind::discrete;
  DiscreteData discrete;      // for a discrete character
  ContinuousData continuous;  // for a continuous character
  // What the reader has to say of this character, one remark a line: rows
  // that disagree, for example ("Apis: rows disagree (red, blue)").
  std::vector<std::string> notes;
  // Set when the reader could not give the character's data; it is then not
  // weighed, for this reason.
  std::string unreadable;
};

struct Study {
  std::vector<std::string> species;   // in the order of first appearance
  std::vector<Character> characters;  // in the order of the file
  std::vector<std::string> notes;     // remarks on the whole file ("2 character blocks: ...")
};

}  // namespace taxweight::datafile
