// The compact letter display of a Tukey test by insert and absorb.
//
// Start with one letter shared by all species. For each pair that differs,
// every letter held by both is split in two: one without the first species,
// one without the second (insert). Then every letter whose species all hold
// another letter too is dropped (absorb). At the end, any two species that
// differ share no letter, and any two that do not still share one: a letter
// is only ever taken from a species to part it from one it differs from.
#include "methods/letter_groups.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "methods/continuous_analysis.h"

namespace taxweight::methods {

namespace {

using Members = std::vector<bool>;  // one entry per species

bool contains_all(const Members& outer, const Members& inner) {
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] && !outer[i]) return false;
  }
  return true;
}

// Drops every letter whose members another letter holds too (duplicates once).
void absorb(std::vector<Members>& letters) {
  std::vector<Members> kept;
  for (std::size_t a = 0; a < letters.size(); ++a) {
    bool absorbed = false;
    for (std::size_t b = 0; b < letters.size() && !absorbed; ++b) {
      if (a == b || !contains_all(letters[b], letters[a])) continue;
      // Equal sets: keep the first of them.
      absorbed = !contains_all(letters[a], letters[b]) || b < a;
    }
    if (!absorbed) kept.push_back(letters[a]);
  }
  letters = std::move(kept);
}

// a to z, A to Z, then aa, ab, ... zz, then x676, x677, ...
std::string letter_name(std::size_t index) {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (index < kLetters.size()) return std::string(1, kLetters[index]);
  index -= kLetters.size();
  if (index < 26 * 26) return {kLetters[index / 26], kLetters[index % 26]};
  std::string name = "x";
  name += std::to_string(index);
  return name;
}

}  // namespace

std::vector<std::vector<std::string>> letter_groups(std::span<const float> means, float dms,
                                                    std::size_t max_letters) {
  const std::size_t n = means.size();
  // The species by mean, highest first; a NaN mean last.
  std::vector<std::size_t> by_mean(n);
  std::iota(by_mean.begin(), by_mean.end(), std::size_t{0});
  std::stable_sort(by_mean.begin(), by_mean.end(), [&](std::size_t a, std::size_t b) {
    if (std::isnan(means[a]) || std::isnan(means[b]))
      return !std::isnan(means[a]) && std::isnan(means[b]);
    return means[a] > means[b];
  });
  std::vector<Members> letters;
  if (n > 0) letters.emplace_back(n, true);
  for (std::size_t x = 0; x < n; ++x) {
    for (std::size_t y = x + 1; y < n; ++y) {
      const std::size_t i = by_mean[x], j = by_mean[y];
      if (means_alike(means[i], means[j], dms)) continue;
      bool split = false;
      for (std::size_t l = 0, count = letters.size(); l < count; ++l) {
        if (!letters[l][i] || !letters[l][j]) continue;
        Members without_i = letters[l];
        without_i[i] = false;
        letters[l][j] = false;
        letters.push_back(std::move(without_i));
        split = true;
      }
      if (split) absorb(letters);
      if (letters.size() > max_letters) return {};
    }
  }
  // Letters in the order of their first species by mean.
  auto first = [&](const Members& m) {
    for (std::size_t x = 0; x < n; ++x) {
      if (m[by_mean[x]]) return x;
    }
    return n;
  };
  std::stable_sort(letters.begin(), letters.end(),
                   [&](const Members& a, const Members& b) { return first(a) < first(b); });
  std::vector<std::vector<std::string>> groups(n);
  for (std::size_t l = 0; l < letters.size(); ++l) {
    for (std::size_t i = 0; i < n; ++i) {
      if (letters[l][i]) groups[i].push_back(letter_name(l));
    }
  }
  return groups;
}

std::string letters_text(const std::vector<std::string>& letters) {
  const bool single = std::all_of(letters.begin(), letters.end(),
                                  [](const std::string& l) { return l.size() == 1; });
  std::string text;
  for (const std::string& letter : letters) {
    if (!text.empty() && !single) text += ',';
    text += letter;
  }
  return text;
}

}  // namespace taxweight::methods
