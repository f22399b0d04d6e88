// The weighed study: every character with its D, weights, grade and notes,
// and, for a measured character, the statistics its comparisons show. The
// weighing fills it once; it is all that the writers see.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "methods/grade_report.h"
#include "methods/letter_groups.h"
#include "methods/pair_lsd.h"
#include "methods/pair_sweep.h"
#include "statistics/summaries.h"
#include "statistics/tukey_pairs.h"
#include "study/study.h"
#include "weigh/stability.h"

namespace taxweight::datafile {

// The pairs of species (j, k), j < k, whose means differ, made from the
// means each time they are asked for rather than held: the list of 5,000
// species runs to 12 million pairs a character, while the means and the
// lsd are a few words a species.
class DifferingPairs {
 public:
  DifferingPairs() = default;
  // The pairs of `means` under `lsd`, named by the study's index of each
  // mean, `species` (ascending, so that the pairs keep the method's order);
  // empty `species` names each mean by its own index.
  DifferingPairs(std::vector<float> means, methods::PairLsd lsd,
                 std::vector<std::size_t> species = {});

  // For each species j that differs from some later one, in the method's
  // pair order (1,2), (1,3), ..., (n-1,n): row(j, the later species that
  // differ from it, ascending).
  void for_each_row(const methods::DifferingRow& row) const;
  // Every pair in that order, held: for small studies and the tests.
  std::vector<std::pair<std::size_t, std::size_t>> list() const;
  // Whether the method tells the means of measured species i and j apart
  // (indices into the means, not the study).
  bool differ(std::size_t i, std::size_t j) const;
  // The measured species: the study's index of each mean.
  std::span<const std::size_t> species() const { return species_; }

 private:
  std::vector<float> means_;
  methods::PairLsd lsd_{0.0f};
  std::vector<std::size_t> species_;
};

// The letters of each species of a measured character, by name ("a", "b",
// ..., "aa"), in letter order, held as 4 bytes a letter a species: 5,000
// species of dozens of letters each would otherwise be a string each.
class SpeciesLetters {
 public:
  SpeciesLetters() = default;
  // From the species that hold each letter (methods::letter_sets), for
  // `species` species.
  SpeciesLetters(const methods::LetterSets& sets, std::size_t species);
  // From each species' letter names, as a record filled by hand gives them.
  explicit SpeciesLetters(const std::vector<std::vector<std::string>>& names);
  SpeciesLetters(std::initializer_list<std::vector<std::string>> names)
      : SpeciesLetters(std::vector<std::vector<std::string>>(names)) {}

  // No species at all: the letters were left out.
  bool empty() const { return size() == 0; }
  std::size_t size() const { return start_.empty() ? 0 : start_.size() - 1; }
  // The letter names of species `j`.
  std::vector<std::string> operator[](std::size_t j) const;
  // The same letters held by the species `at` of a study of `species`
  // species (species j here is at[j] there); the others hold none.
  SpeciesLetters spread(std::span<const std::size_t> at, std::size_t species) const;

  // The same letters for every species.
  bool operator==(const SpeciesLetters& other) const;

 private:
  std::vector<std::string> names_;     // of the letters, in letter order
  std::vector<std::uint32_t> start_;   // of each species' letters in letter_, and the end
  std::vector<std::uint32_t> letter_;  // indices into names_
};

// Which species of a measured character the Tukey test tells apart.
struct Comparisons {
  // The species by mean, highest first (NaN means last), as the letters run.
  std::vector<std::size_t> by_mean;
  // Each species' letters (in the order of the study): two species share a
  // letter exactly when they are alike. Empty when the letters were left
  // out; `letters_note` then says why.
  SpeciesLetters letters;
  std::string letters_note;
  // The pairs that differ.
  DifferingPairs differing;
};

// The statistics a paper reports beside the weight of a measured character,
// in double precision from the same measurements: no weight depends on them.
struct MeasuredStatistics {
  // One a species of the study; n is 0 for a species without measurements.
  std::vector<statistics::SpeciesSummary> species;
  statistics::AnovaTable anova;
  // The Brown-Forsythe test of equal variances between the species.
  statistics::AnovaTable brown_forsythe;
  // The character's q as the Tukey intervals take it: the table value, or --q.
  double q = std::numeric_limits<double>::quiet_NaN();
};

// One pair of species of a measured character, the higher mean (in double
// precision) first: Tukey's interval and adjusted p-value, and the method's
// own decision, made in single precision.
struct SpeciesPair {
  std::size_t first = 0, second = 0;  // indices into the study's species
  statistics::TukeyPair tukey;
  bool differ = false;
};

// The arithmetic a measured character is weighed in: the method's single
// precision, or every step in double precision (--precision double).
enum class Precision { single_precision, double_precision };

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
  // The precision of its D, weights, means and lsd: double only for a
  // measured character weighed with --precision double. The numbers are
  // kept in single precision to be shown.
  Precision precision = Precision::single_precision;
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
  // A weighed continuous character's species summaries, analysis of
  // variance and test of equal variances.
  std::optional<MeasuredStatistics> analysis;

  // A discrete character's column of the matrix.
  DiscreteColumn column;

  // With WeighOptions::bootstrap, for a weighed character: how far its D
  // moves over resamples of its specimens, or with each species left out.
  std::optional<Stability> stability;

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
  bool default_weight_set = false;          // the file has a WTSET * of its own
  std::vector<CharacterWeight> characters;  // in the order of the study
  // The resamples asked for each measured character (--bootstrap), 0 for none.
  std::int64_t bootstrap = 0;

  bool all_weighed() const;
};

// The column of `data` for a study of `species` species.
DiscreteColumn discrete_column(const DiscreteData& data, std::size_t species);

// Every pair of measured species of a weighed continuous character with its
// comparisons and analysis, in the method's pair order (1,2), (1,3), ...,
// made as they are asked for: 5,000 species are 12.5 million pairs.
// Without `adjusted`, the p adj of each pair is left NaN, and the integral
// of the studentized range it takes is saved: for choosing pairs, whose
// p adj adjusted_p then gives.
void for_each_species_pair(const CharacterWeight& c,
                           const std::function<void(const SpeciesPair&)>& pair,
                           bool adjusted = true);
void adjusted_p(const CharacterWeight& c, SpeciesPair& pair);

// The notes of a character as one line, separated by "; ".
std::string joined_notes(const CharacterWeight& character);

}  // namespace taxweight::datafile
