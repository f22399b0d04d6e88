// A study as the data files hold it: the species of one group and their
// characters, discrete or continuous, in the order of the file. The readers
// fill it; the weighing reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taxweight::datafile {

enum class CharacterKind { discrete, continuous };

// A discrete character: each species' state, as an index into `states`, or
// a negative code that says why the species has none.
struct DiscreteData {
  static constexpr std::int32_t kMissing = -1;      // no observation: ?, NA, an empty cell
  static constexpr std::int32_t kGap = -2;          // the gap symbol of a matrix
  static constexpr std::int32_t kPolymorphic = -3;  // several states at once: (01)
  static constexpr std::int32_t kUncertain = -4;    // one of several states: {01}
  static constexpr std::int32_t kDisagree = -5;     // rows of the species that disagree
  static constexpr bool coded(std::int32_t state) { return state >= 0; }

  std::vector<std::string> states;     // the states observed among the species coded, in order
  std::vector<std::int32_t> state_of;  // one entry per species of the study
};

// A continuous character: the measurements of each species, species by
// species, each species' in the order of its rows; empty and missing cells
// are left out, so that species may have different numbers of them.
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
  // Left out of the analysis by the file itself (a NEXUS ELIMINATE): not
  // weighed, and weight 1 in a WTSET.
  bool eliminated = false;
  // Left out by the EXSET in force of a NEXUS file (ASSUMPTIONS or SETS):
  // not weighed, and weight 1 in a WTSET, as an eliminated one.
  bool excluded = false;
};

// Something the reader let pass that the user should know of: a leniency
// towards a dialect, a cell read as missing. Shown on standard error, the run
// goes on.
struct Warning {
  std::int64_t line = 0;  // of the file, from 1; 0 when no line applies
  std::string text;
};

struct Study {
  std::vector<std::string> species;  // in the order of first appearance
  // A NEXUS matrix: the TITLE of the character block read (empty when it has
  // none), and how many character blocks the file has (0 for a table).
  std::string block_title;
  std::int32_t character_blocks = 0;
  // A NEXUS matrix that has a default WTSET * of its own: a WTSET appended
  // to it must not be a second default.
  bool default_weight_set = false;
  std::vector<Character> characters;  // in the order of the file
  std::vector<std::string> notes;     // remarks on the whole file ("2 character blocks: ...")
  std::vector<Warning> warnings;      // in the order of the file
};

}  // namespace taxweight::datafile
