// Which species a measured character tells apart: the pairs whose means
// differ by more than the least significant difference of the Tukey test,
// and the compact letter display of them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "methods/pair_sweep.h"

namespace taxweight::methods {

// The letters of each species (in the order of `means`): any two species
// that do not differ share a letter, any two that differ share none. Built by
// the insert-and-absorb construction with the species taken by mean, highest
// first; the letters go a, b, c, ... in that order (after z: A to Z, then
// aa to zz, then x676, x677, ...). Empty when the construction would need
// more than `max_letters` letters.
std::vector<std::vector<std::string>> letter_groups(std::span<const float> means, float dms,
                                                    std::size_t max_letters = 4096);

// The letters of one species as one word when every letter is one character
// ("ab"), else separated by commas ("a,aa").
std::string letters_text(const std::vector<std::string>& letters);

}  // namespace taxweight::methods
