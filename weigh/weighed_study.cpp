// What the records of a weighed study say of themselves.
// Tested in tests/weigh/weigh_test.cpp.
#include "weigh/weighed_study.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "methods/means_alike.h"

namespace taxweight::datafile {

// The (letter, species) pairs become one flat array in which species j owns letter_ from start_[j]
// up to, but not including, start_[j + 1]. With the sets {0, 1} and {1, 2} over 3 species, the
// counts 0, 1, 2, 1 add up to start_ = 0, 1, 3, 4, and letter_ becomes 0, 0, 1, 1: species 1 holds
// both letters.
SpeciesLetters::SpeciesLetters(const methods::LetterSets& sets, std::size_t species) {
  for (std::size_t l = 0; l < sets.size(); ++l) names_.push_back(methods::letter_name(l));
  // Each species' letters in letter order: counted, then placed letter by letter.
  start_.assign(species + 1, 0);
  for (const auto& set : sets) {
    // Counted one place to the right, so that the running sum below turns the counts into starts
    // and leaves the total in the last entry.
    for (const std::size_t j : set) ++start_[j + 1];
  }
  for (std::size_t j = 0; j < species; ++j) start_[j + 1] += start_[j];
  letter_.resize(start_.back());
  // A write position for each species, advanced as its letters are placed; start_ itself must keep
  // the bounds for the reading methods.
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  for (std::size_t l = 0; l < sets.size(); ++l) {
    for (const std::size_t j : sets[l]) letter_[next[j]++] = static_cast<std::uint32_t>(l);
  }
}

// Names are numbered as they first appear, so the indices can differ from those the other
// constructor gives: {"b"}, {"a", "b"} makes names_ = b, a and letter_ = 0, 1, 0.
SpeciesLetters::SpeciesLetters(const std::vector<std::vector<std::string>>& names) {
  if (names.empty()) return;
  start_.push_back(0);
  for (const std::vector<std::string>& letters : names) {
    for (const std::string& name : letters) {
      auto at = std::find(names_.begin(), names_.end(), name);
      if (at == names_.end()) at = names_.insert(at, name);
      letter_.push_back(static_cast<std::uint32_t>(at - names_.begin()));
    }
    start_.push_back(static_cast<std::uint32_t>(letter_.size()));
  }
}

std::vector<std::string> SpeciesLetters::operator[](std::size_t j) const {
  std::vector<std::string> names;
  for (std::uint32_t p = start_[j]; p < start_[j + 1]; ++p) names.push_back(names_[letter_[p]]);
  return names;
}

bool SpeciesLetters::operator==(const SpeciesLetters& other) const {
  if (size() != other.size()) return false;
  for (std::size_t j = 0; j < size(); ++j) {
    // Compared by name: equal letters may be numbered differently in the two objects, so comparing
    // letter_ itself could call them unequal.
    if ((*this)[j] != other[j]) return false;
  }
  return true;
}

// Turns `at` round to find the source of each species of the study. With at = {0, 2} and 3
// species, from becomes 0, 2, 1, where the 2 is size() and marks species 1 as holding none. Every
// entry of `at` must be below `species`.
SpeciesLetters SpeciesLetters::spread(std::span<const std::size_t> at, std::size_t species) const {
  SpeciesLetters spread;
  if (empty()) return spread;
  spread.names_ = names_;
  std::vector<std::size_t> from(species, size());  // size(): none
  for (std::size_t j = 0; j < at.size(); ++j) from[at[j]] = j;
  spread.start_.push_back(0);
  for (std::size_t k = 0; k < species; ++k) {
    if (from[k] < size()) {
      const auto first = static_cast<std::ptrdiff_t>(start_[from[k]]);
      const auto last = static_cast<std::ptrdiff_t>(start_[from[k] + 1]);
      spread.letter_.insert(spread.letter_.end(), letter_.begin() + first, letter_.begin() + last);
    }
    // Pushed for a species without letters too: its start then equals its end, and the positions
    // of the later species stay right.
    spread.start_.push_back(static_cast<std::uint32_t>(spread.letter_.size()));
  }
  return spread;
}

DifferingPairs::DifferingPairs(std::vector<float> means, methods::PairLsd lsd,
                               std::vector<std::size_t> species)
    : means_(std::move(means)), lsd_(std::move(lsd)), species_(std::move(species)) {}

void DifferingPairs::for_each_row(const methods::DifferingRow& row) const {
  if (species_.empty()) return methods::differing_rows(means_, lsd_, row);
  // Reused from row to row, so the span that `row` receives holds only during the call; a caller
  // that keeps the partners must copy them, as list() does.
  std::vector<std::size_t> named;
  methods::differing_rows(means_, lsd_, [&](std::size_t j, std::span<const std::size_t> partners) {
    named.clear();
    for (const std::size_t k : partners) named.push_back(species_[k]);
    row(species_[j], named);
  });
}

std::vector<std::pair<std::size_t, std::size_t>> DifferingPairs::list() const {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for_each_row([&](std::size_t j, std::span<const std::size_t> partners) {
    for (const std::size_t k : partners) pairs.emplace_back(j, k);
  });
  return pairs;
}

bool DifferingPairs::differ(std::size_t i, std::size_t j) const {
  return !methods::means_alike(means_[i], means_[j], lsd_(i, j));
}

void for_each_species_pair(const CharacterWeight& c,
                           const std::function<void(const SpeciesPair&)>& pair, bool adjusted) {
  if (!c.comparisons || !c.analysis) return;
  const DifferingPairs& differing = c.comparisons->differing;
  const MeasuredStatistics& a = *c.analysis;
  const std::span<const std::size_t> measured = differing.species();
  const auto k = static_cast<std::int64_t>(measured.size());
  // Built once, before the loops, and used for each pair. Its last argument is the number of pairs
  // the loops visit: 6 for 4 measured species.
  const std::optional<statistics::TukeyPairs> tukey =
      adjusted ? std::optional<statistics::TukeyPairs>(std::in_place, a.anova.ms_within, a.q, k,
                                                       a.anova.df_within, k * (k - 1) / 2)
               : std::nullopt;
  // i and j are positions among the measured species, as differ() takes them; a.species and the
  // indices in SpeciesPair follow the study, hence the step through measured[].
  for (std::size_t i = 0; i < measured.size(); ++i) {
    for (std::size_t j = i + 1; j < measured.size(); ++j) {
      const statistics::SpeciesSummary& x = a.species[measured[i]];
      const statistics::SpeciesSummary& y = a.species[measured[j]];
      // On equal means the species that comes earlier in `measured` stays first.
      const bool x_first = x.mean >= y.mean;
      const statistics::SpeciesSummary& high = x_first ? x : y;
      const statistics::SpeciesSummary& low = x_first ? y : x;
      SpeciesPair p;
      p.first = x_first ? measured[i] : measured[j];
      p.second = x_first ? measured[j] : measured[i];
      if (tukey) {
        p.tukey = (*tukey)(high.mean, high.n, low.mean, low.n);
      } else {
        p.tukey =
            statistics::tukey_interval(high.mean, high.n, low.mean, low.n, a.anova.ms_within, a.q);
      }
      // Decided from the single-precision means and lsd, not from the interval above, so the two
      // can disagree for a pair very close to the limit.
      p.differ = differing.differ(i, j);
      pair(p);
    }
  }
}

// Takes a pair as for_each_species_pair makes it, the higher mean first, and a character that has
// both comparisons and analysis, since neither is tested here. The whole of pair.tukey is
// replaced; pair.differ is left as it was.
void adjusted_p(const CharacterWeight& c, SpeciesPair& pair) {
  const MeasuredStatistics& a = *c.analysis;
  const statistics::SpeciesSummary& high = a.species[pair.first];
  const statistics::SpeciesSummary& low = a.species[pair.second];
  pair.tukey = statistics::tukey_pair(
      high.mean, high.n, low.mean, low.n, a.anova.ms_within, a.q,
      static_cast<std::int64_t>(c.comparisons->differing.species().size()), a.anova.df_within);
}

// Also true of a study without characters.
bool WeighedStudy::all_weighed() const {
  return std::all_of(characters.begin(), characters.end(),
                     [](const CharacterWeight& c) { return c.weighed; });
}

DiscreteColumn discrete_column(const DiscreteData& data, std::size_t species) {
  DiscreteColumn column;
  if (data.state_of.size() != species) return column;
  // The states in use, numbered anew in their order: -1 for one no species shows.
  std::vector<std::int32_t> renumbered(data.states.size(), -1);
  // The 0 only marks a state as shown by some species; its new index comes in the next loop.
  for (const std::int32_t state : data.state_of) {
    if (DiscreteData::coded(state)) renumbered[static_cast<std::size_t>(state)] = 0;
  }
  // For three states of which the species show 2, 0, 2, the marks 0, -1, 0 become 0, -1, 1, and
  // the cells are 1, 0, 1.
  for (std::size_t s = 0; s < data.states.size(); ++s) {
    if (renumbered[s] < 0) continue;
    // Reached when a 128th state would be added. The largest index kept is therefore 126, which
    // fits the signed byte of a cell.
    if (column.states.size() == DiscreteColumn::kMostStates) return DiscreteColumn{};
    renumbered[s] = static_cast<std::int32_t>(column.states.size());
    column.states.push_back(data.states[s]);
  }
  column.cells.reserve(species);
  for (const std::int32_t state : data.state_of) {
    // A negative code passes through unchanged, so a cell still says why the species has no state.
    const std::int32_t cell =
        DiscreteData::coded(state) ? renumbered[static_cast<std::size_t>(state)] : state;
    column.cells.push_back(static_cast<std::int8_t>(cell));
  }
  return column;
}

std::string joined_notes(const CharacterWeight& character) {
  std::string line;
  for (const std::string& note : character.notes) {
    if (!line.empty()) line += "; ";
    line += note;
  }
  return line;
}

}  // namespace taxweight::datafile
