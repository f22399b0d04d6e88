// The weighed study: every character with its D, weights, grade and notes,
// and, for a measured character, the statistics its comparisons show. The
// weighing fills it once; it is all that the writers see.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "methods/grade_report.h"
#include "study/study.h"

namespace taxweight::datafile {

// Which species of a measured character the Tukey test tells apart.
struct Comparisons {
  // The species by mean, highest first (NaN means last), as the letters run.
  std::vector<std::size_t> by_mean;
  // Each species' letters (in the order of the study): two species share a
  // letter exactly when they are alike. Empty when the letters were left
  // out; `letters_note` then says why.
  std::vector<std::vector<std::string>> letters;
  std::string letters_note;
  // The pairs (j, k), j < k, that differ, in the method's pair order.
  std::vector<std::pair<std::size_t, std::size_t>> differing;
};

// The matrix column of a discrete character, as the exports that carry the
// matrix write it: the states that some species of the study shows, in the
// order of the study, and each species' cell, one byte each. Kept for a
// character of at most kMostStates such states, more than any program that
// reads the exports takes; a character with more, or whose data the reader
// could not give, keeps an empty column.
struct DiscreteColumn {
  static constexpr std::size_t kMostStates = 127;
  std::vector<std::string> states;
  // One entry per species of the study: an index into `states`, or the
  // negative code of DiscreteData that says why the species has none.
  std::vector<std::int8_t> cells;
  bool empty() const { return cells.empty(); }
};

// One character, weighed or not.
struct CharacterWeight {
  std::string name;
  CharacterKind kind = CharacterKind::discrete;
  bool weighed = false;
  std::int32_t species = 0;  // the species the method saw
  std::int32_t states = 0;   // a discrete character's states among them
  // A continuous character's specimens per species; kUnequalCounts when
  // they differ from species to species.
  std::int32_t specimens = 0;
  static constexpr std::int32_t kUnequalCounts = -1;
  float q = std::numeric_limits<float>::quiet_NaN();  // the q of a continuous character
  float d = std::numeric_limits<float>::quiet_NaN();  // D; NaN also for a degenerate design
  methods::Weights weights{std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::quiet_NaN()};
  int grade = -1;  // entry of methods::kGrades, or -1 for none
  // Species of the study the character leaves out (no state, no measurement).
  std::int32_t left_out = 0;
  // Left out of the analysis by the file itself (Character::eliminated).
  bool eliminated = false;
  // Where single precision decides: the same analysis in double precision
  // gives another D, this one (NaN when it agrees, or was not computed).
  float d_in_double = std::numeric_limits<float>::quiet_NaN();
  // The reason it was not weighed, or remarks on a weighed one, in order.
  std::vector<std::string> notes;

  // A weighed continuous character: the mean and the measurements of each
  // species of the study (a species without any has count 0 and a NaN mean),
  // and the least significant difference of the Tukey test. With unequal
  // counts each pair has its own (the Tukey-Kramer form): `lsd` is then NaN
  // and the smallest and largest of them are given.
  std::vector<float> means;
  std::vector<std::int32_t> counts;
  float lsd = std::numeric_limits<float>::quiet_NaN();
  float lsd_smallest = std::numeric_limits<float>::quiet_NaN();
  float lsd_largest = std::numeric_limits<float>::quiet_NaN();
  // With WeighOptions::comparisons.
  std::optional<Comparisons> comparisons;

  // A discrete character's column of the matrix.
  DiscreteColumn column;

  // Whether the species have different numbers of specimens (a continuous
  // character weighed by the Tukey-Kramer form of the test).
  bool unequal_counts() const { return specimens == kUnequalCounts; }
};

struct WeighedStudy {
  std::vector<std::string> species;
  // The character block weighed, when the file is a NEXUS matrix: its TITLE
  // (empty when it has none), and how many character blocks the file has.
  std::string block_title;
  std::int32_t character_blocks = 0;
  std::vector<CharacterWeight> characters;  // in the order of the study

  bool all_weighed() const;
};

// The column of `data` for a study of `species` species.
DiscreteColumn discrete_column(const DiscreteData& data, std::size_t species);

// The notes of a character as one line, separated by "; ".
std::string joined_notes(const CharacterWeight& character);

}  // namespace taxweight::datafile
