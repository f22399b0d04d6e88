// The word a user most likely meant: for an unknown option, command or
// column, the nearest of the known ones.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace taxweight::text {

// The candidate that `word` most likely misspells: one equal to it but for
// letter case first; else the one fewest edits away (a letter added, left
// out, changed, or two neighbours swapped, letter case ignored), when that
// is at most a third of the word's length (at least one edit); ties go to
// the first. None when nothing is that near.
std::optional<std::string> nearest(std::string_view word, std::span<const std::string> candidates);

// The edits between `a` and `b` as nearest counts them.
std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace taxweight::text
