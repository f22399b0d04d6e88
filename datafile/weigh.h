// The weighing of every character of a study, by the same methods as the
// dialogue, with what a table of weights needs to say about each.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "datafile/study.h"
#include "methods/grade_report.h"

namespace taxweight::datafile {

struct WeighOptions {
  // The table value q of the Tukey test for every continuous character; else
  // the upper `alpha` point of the studentized range for its design.
  std::optional<float> fixed_q;
  double alpha = 0.05;
};

// One character, weighed or not.
struct CharacterWeight {
  std::string name;
  CharacterKind kind = CharacterKind::discrete;
  bool weighed = false;
  std::int32_t species = 0;  // the species the method saw
  std::int32_t states = 0;   // a discrete character's states among them
  std::int32_t specimens =
      0;  // a continuous character's specimens per species; -1 when they differ
  float q = std::numeric_limits<float>::quiet_NaN();  // the q of a continuous character
  float d = std::numeric_limits<float>::quiet_NaN();  // D; NaN also for a degenerate design
  methods::Weights weights{std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::quiet_NaN()};
  int grade = -1;  // entry of methods::kGrades, or -1 for none
  // The reason it was not weighed, or remarks on a weighed one, in order.
  std::vector<std::string> notes;

  // A weighed continuous character: the mean of each species of the study,
  // and the least significant difference of the Tukey test.
  std::vector<float> means;
  float dms = std::numeric_limits<float>::quiet_NaN();
};

struct WeighedStudy {
  std::vector<std::string> species;
  std::vector<CharacterWeight> characters;  // in the order of the study

  bool all_weighed() const;
};

// Every character of `study`, in its order. Characters that the methods
// cannot weigh are kept, not weighed, with the reason as their first note.
WeighedStudy weigh_study(const Study& study, const WeighOptions& options);

// The notes of a character as one line, separated by "; ".
std::string joined_notes(const CharacterWeight& character);

}  // namespace taxweight::datafile
