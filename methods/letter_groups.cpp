// The compact letter display of a Tukey test.
// Tested in tests/methods/letter_groups_test.cpp, tests/weigh/weigh_notes_test.cpp.
#include "methods/letter_groups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "methods/maximal_cliques.h"
#include "methods/means_alike.h"
#include "methods/sorted_means.h"

namespace taxweight::methods {

namespace {

// Word operations the general search may spend a species and a letter of
// the bound. Characters of 2,000 to 5,000 species crowded into a few lsd
// spend about 1 (sparser ones far less); at about 7 ns an operation, 4 lets
// 5,000 species and 4,096 letters search for at most about 0.6 s.
constexpr std::uint64_t kWorkPerSpeciesAndLetter = 4;

LetterSets species_of(const LetterPositions& letters, const std::vector<std::size_t>& order) {
  LetterSets sets;
  sets.reserve(letters.size());
  for (const auto& positions : letters) {
    std::vector<std::size_t>& set = sets.emplace_back();
    set.reserve(positions.size());
    for (const std::size_t p : positions) set.push_back(order[p]);
  }
  return sets;
}

bool interval_relation(std::span<const float> means, const PairLsd& lsd) {
  const float inf = std::numeric_limits<float>::infinity();
  return lsd.uniform() && lsd.smallest() != inf &&
         std::none_of(means.begin(), means.end(), [](float m) { return std::isinf(m); });
}

}  // namespace

std::optional<LetterSets> letter_sets(std::span<const float> means, const PairLsd& lsd,
                                      std::size_t max_letters) {
  if (interval_relation(means, lsd)) return letter_sets_by_runs(means, lsd.smallest(), max_letters);
  return letter_sets_by_search(means, lsd, max_letters);
}

std::optional<LetterSets> letter_sets_by_runs(std::span<const float> means, float lsd,
                                              std::size_t max_letters) {
  const std::vector<std::size_t> order = mean_order(means);
  std::size_t defined = order.size();
  while (defined > 0 && std::isnan(means[order[defined - 1]])) --defined;
  LetterSets letters;
  // The run from each position to the last mean alike with it; a run is a
  // letter unless the run before reaches as far.
  std::size_t end = 0;
  for (std::size_t start = 0; start < defined; ++start) {
    const std::size_t before = end;
    end = std::max(end, start + 1);
    while (end < defined && means_alike(means[order[start]], means[order[end]], lsd)) ++end;
    if (start > 0 && end <= before) continue;
    if (letters.size() == max_letters) return std::nullopt;
    letters.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(start),
                         order.begin() + static_cast<std::ptrdiff_t>(end));
  }
  for (std::size_t p = defined; p < order.size(); ++p) {
    if (letters.size() == max_letters) return std::nullopt;
    letters.push_back({order[p]});
  }
  return letters;
}

std::optional<LetterSets> letter_sets_by_search(std::span<const float> means, const PairLsd& lsd,
                                                std::size_t max_letters) {
  const std::vector<std::size_t> order = mean_order(means);
  const std::uint64_t work = kWorkPerSpeciesAndLetter * (means.size() + 1) * (max_letters + 1);
  const auto positions = maximal_cliques(means, order, lsd, max_letters, work);
  if (!positions) return std::nullopt;
  return species_of(*positions, order);
}

std::string letter_name(std::size_t index) {
  // Bijective base 26: after the n-letter names come the (n+1)-letter ones.
  std::string name;
  for (std::size_t rest = index + 1; rest > 0; rest = (rest - 1) / 26) {
    name.push_back(static_cast<char>('a' + (rest - 1) % 26));
  }
  std::reverse(name.begin(), name.end());
  return name;
}

std::vector<std::vector<std::string>> letter_groups(std::span<const float> means,
                                                    const PairLsd& lsd, std::size_t max_letters) {
  const auto letters = letter_sets(means, lsd, max_letters);
  if (!letters) return {};
  std::vector<std::vector<std::string>> groups(means.size());
  for (std::size_t l = 0; l < letters->size(); ++l) {
    const std::string name = letter_name(l);
    for (const std::size_t species : (*letters)[l]) groups[species].push_back(name);
  }
  return groups;
}

std::vector<std::vector<std::string>> letter_groups(std::span<const float> means, float lsd,
                                                    std::size_t max_letters) {
  return letter_groups(means, PairLsd(lsd), max_letters);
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
