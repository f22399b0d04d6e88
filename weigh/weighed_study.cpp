// What the records of a weighed study say of themselves.
#include "weigh/weighed_study.h"

#include <algorithm>
#include <utility>

namespace taxweight::datafile {

DifferingPairs::DifferingPairs(std::vector<float> means, methods::PairLsd lsd,
                               std::vector<std::size_t> species)
    : means_(std::move(means)), lsd_(std::move(lsd)), species_(std::move(species)) {}

void DifferingPairs::for_each_row(const methods::DifferingRow& row) const {
  if (species_.empty()) return methods::differing_rows(means_, lsd_, row);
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

bool WeighedStudy::all_weighed() const {
  return std::all_of(characters.begin(), characters.end(),
                     [](const CharacterWeight& c) { return c.weighed; });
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
