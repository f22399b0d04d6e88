// Which species a measured character tells apart: the compact letter
// display of the pairs whose means differ by more than their least
// significant difference of the Tukey test. Any two species alike share a
// letter, any two that differ share none.
//
// Each letter is a maximal group of species that are all alike with one
// another. With one lsd for every pair, "alike" is an interval relation on
// the sorted means (two means alike are each alike with every mean between
// them), and the letters are the maximal runs of the sorted means whose two
// ends are alike: O(K log K) and the output. Otherwise (an lsd for each pair,
// an infinite mean or lsd) the groups come from the general search of
// methods/maximal_cliques.h, within a bound on letters and on work.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "methods/pair_lsd.h"
#include "methods/pair_sweep.h"

namespace taxweight::methods {

inline constexpr std::size_t kMaxLetters = 4096;

// Letters, each the species (indices into the means) that hold it, in mean
// order: highest first, equal means by index, NaN last. The letters go in
// the order of their first species in that order (letters with the same
// first species by the next, and so on).
using LetterSets = std::vector<std::vector<std::size_t>>;

// The letters of a character; none when there would be more than
// `max_letters` of them, or the search for them would run beyond a budget
// of work proportional to the species and `max_letters`.
std::optional<LetterSets> letter_sets(std::span<const float> means, const PairLsd& lsd,
                                      std::size_t max_letters = kMaxLetters);

// The letters by the maximal runs of the sorted means, for one lsd. A NaN
// mean has a letter of its own. Precondition: no mean is infinite and the
// lsd is not +inf (the relation is then no interval relation).
std::optional<LetterSets> letter_sets_by_runs(std::span<const float> means, float lsd,
                                              std::size_t max_letters = kMaxLetters);
// The letters by the general search, for any lsd of the pairs.
std::optional<LetterSets> letter_sets_by_search(std::span<const float> means, const PairLsd& lsd,
                                                std::size_t max_letters = kMaxLetters);

// The name of letter `index`: a, b, ..., z, aa, ab, ..., az, ba, ..., zz,
// aaa, ... (bijective base 26, lower case).
std::string letter_name(std::size_t index);

// The letter names of each species (in the order of `means`), in letter
// order; empty when the character has no letters (see letter_sets).
std::vector<std::vector<std::string>> letter_groups(std::span<const float> means,
                                                    const PairLsd& lsd,
                                                    std::size_t max_letters = kMaxLetters);
std::vector<std::vector<std::string>> letter_groups(std::span<const float> means, float lsd,
                                                    std::size_t max_letters = kMaxLetters);

// The letters of one species as one word when every letter is one character
// ("ab"), else separated by commas ("z,aa").
std::string letters_text(const std::vector<std::string>& letters);

}  // namespace taxweight::methods
