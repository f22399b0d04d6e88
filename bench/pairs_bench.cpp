// The pairs and the letters of a measured character at 100 to 5,000
// species: the sorted sweeps and their all-pairs scans, the letters by the
// runs of the sorted means and by the general search, each beside its floor
// in the same run (sorting the means; for the pairs that differ, writing as
// many pairs).
//
// The designs keep about ten species to a unit of mean, so that each
// species is alike with a few dozen others at every size and the output
// grows with the species, not with their square: means uniform in
// [0, K / 10); one lsd of 1.2, or counts 2 to 12 with q x deviation = 2.5
// (lsd 0.72 to 1.77).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "methods/continuous_analysis.h"
#include "methods/letter_groups.h"
#include "methods/means_alike.h"
#include "methods/nearest_pair.h"
#include "methods/pair_lsd.h"
#include "methods/pair_sweep.h"
#include "tests/support/seeded_random.h"

namespace {

namespace m = taxweight::methods;
using taxweight::test_support::SeededRandom;

constexpr float kLsd = 1.2f;
// The letters of every design, whatever their number.
constexpr std::size_t kAllLetters = std::size_t{1} << 20;

struct Character {
  std::vector<float> means;
  std::vector<std::int32_t> counts;
};

Character character(std::size_t species) {
  SeededRandom random(species);
  Character c;
  const auto units = static_cast<std::uint32_t>(species) * 1000;  // thousandths of K / 10
  for (std::size_t j = 0; j < species; ++j) {
    c.means.push_back(static_cast<float>(random.below(units)) / 10000.0f);
    c.counts.push_back(static_cast<std::int32_t>(2 + random.below(11)));
  }
  return c;
}

m::PairLsd one_lsd(const Character&) { return m::PairLsd(kLsd); }
m::PairLsd each_pair(const Character& c) { return m::PairLsd(c.counts, 2.5f, 1.0f); }

void sizes(benchmark::internal::Benchmark* b) {
  for (const int k : {100, 1000, 2000, 5000}) b->Arg(k);
  b->Unit(benchmark::kMicrosecond);
}
void small_sizes(benchmark::internal::Benchmark* b) {
  for (const int k : {16, 24, 32, 40, 48, 64}) b->Arg(k);
}

// The floor: a copy of the means sorted.
void BM_SortMeans(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<float> sorted = c.means;
    std::sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
}
BENCHMARK(BM_SortMeans)->Apply(sizes);
BENCHMARK(BM_SortMeans)->Apply(small_sizes);

template <m::PairLsd (*Lsd)(const Character&)>
void BM_PairsAlikeSweep(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  const m::PairLsd lsd = Lsd(c);
  for (auto _ : state) benchmark::DoNotOptimize(m::pairs_alike_sorted(c.means, lsd));
  state.counters["alike"] = static_cast<double>(m::pairs_alike_sorted(c.means, lsd));
}
BENCHMARK(BM_PairsAlikeSweep<one_lsd>)->Apply(sizes);
BENCHMARK(BM_PairsAlikeSweep<one_lsd>)->Apply(small_sizes);
BENCHMARK(BM_PairsAlikeSweep<each_pair>)->Apply(sizes);

// The all-pairs scans: the method's own count for one lsd.
void BM_PairsAlikeScanOne(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(m::pairs_alike(c.means, kLsd));
}
BENCHMARK(BM_PairsAlikeScanOne)->Apply(sizes);
BENCHMARK(BM_PairsAlikeScanOne)->Apply(small_sizes);
void BM_PairsAlikeScanEach(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  const m::PairLsd lsd = each_pair(c);
  for (auto _ : state) benchmark::DoNotOptimize(m::pairs_alike(c.means, lsd));
}
BENCHMARK(BM_PairsAlikeScanEach)->Apply(sizes);

template <m::PairLsd (*Lsd)(const Character&)>
void BM_DifferingPairs(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  const m::PairLsd lsd = Lsd(c);
  for (auto _ : state) benchmark::DoNotOptimize(m::differing_pairs(c.means, lsd).data());
  state.counters["pairs"] = static_cast<double>(m::differing_pairs(c.means, lsd).size());
}
BENCHMARK(BM_DifferingPairs<one_lsd>)->Apply(sizes);
BENCHMARK(BM_DifferingPairs<each_pair>)->Apply(sizes);

// The floor of a list of pairs: as many pairs written in pair order.
void BM_WritePairs(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  const std::size_t count = m::differing_pairs(c.means, kLsd).size();
  const std::size_t n = c.means.size();
  for (auto _ : state) {
    std::vector<m::SpeciesPair> pairs;
    pairs.reserve(count);
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t k = j + 1; k < n && pairs.size() < count; ++k) pairs.emplace_back(j, k);
    }
    benchmark::DoNotOptimize(pairs.data());
  }
}
BENCHMARK(BM_WritePairs)->Apply(sizes);

void BM_NearestToLsd(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(m::nearest_to_lsd(c.means, kLsd));
}
BENCHMARK(BM_NearestToLsd)->Apply(sizes);
void BM_NearestToLsdScan(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(m::nearest_to_lsd_by_scan(c.means, kLsd));
}
BENCHMARK(BM_NearestToLsdScan)->Apply(sizes);

void BM_LettersByRuns(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(m::letter_sets_by_runs(c.means, kLsd, kAllLetters));
  state.counters["letters"] =
      static_cast<double>(m::letter_sets_by_runs(c.means, kLsd, kAllLetters)->size());
}
BENCHMARK(BM_LettersByRuns)->Apply(sizes);

template <m::PairLsd (*Lsd)(const Character&)>
void BM_LettersBySearch(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  const m::PairLsd lsd = Lsd(c);
  for (auto _ : state)
    benchmark::DoNotOptimize(m::letter_sets_by_search(c.means, lsd, kAllLetters));
  const auto letters = m::letter_sets_by_search(c.means, lsd, kAllLetters);
  state.counters["letters"] = letters ? static_cast<double>(letters->size()) : -1.0;
}
BENCHMARK(BM_LettersBySearch<one_lsd>)->Apply(sizes);
BENCHMARK(BM_LettersBySearch<each_pair>)->Apply(sizes);

// The names of every species' letters, as the writers take them.
template <m::PairLsd (*Lsd)(const Character&)>
void BM_LetterGroups(benchmark::State& state) {
  const Character c = character(static_cast<std::size_t>(state.range(0)));
  const m::PairLsd lsd = Lsd(c);
  for (auto _ : state) benchmark::DoNotOptimize(m::letter_groups(c.means, lsd, kAllLetters).data());
}
BENCHMARK(BM_LetterGroups<one_lsd>)->Apply(sizes);
BENCHMARK(BM_LetterGroups<each_pair>)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
