// The maximal groups of species that are all alike with one another (the
// maximal cliques of the graph joining the species alike): the letters of
// the compact letter display for any lsd of the pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "methods/pair_lsd.h"

namespace taxweight::methods {

// Letters, each the positions (in `order`) of the species that hold it,
// ascending; the letters in lexicographic order of those positions.
using LetterPositions = std::vector<std::vector<std::size_t>>;

// Whether letter `a` comes before letter `b`: their positions compared one
// by one, the shorter first when it is the other's beginning. Spelled out,
// for libstdc++ 12 compares vectors of unsigned integers through memcmp on
// a big-endian processor with a length of elements taken for bytes, and so
// puts letters out of order there.
bool letter_before(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b);

// Every maximal group of species pairwise alike, `order` giving the species
// by position (the mean order of the letters). Bron-Kerbosch with Tomita's
// pivot over rows of bits; the species alike with every other candidate
// join the group at once, and each bit operation is confined to the words
// that can hold candidates. None when there would be more than
// `max_letters` groups, or when the search would take more than `work`
// operations on 64-bit words (a budget the caller sizes to the species and
// the bound). Species alike with no other are groups of one.
std::optional<LetterPositions> maximal_cliques(std::span<const float> means,
                                               std::span<const std::size_t> order,
                                               const PairLsd& lsd, std::size_t max_letters,
                                               std::uint64_t work);

}  // namespace taxweight::methods
