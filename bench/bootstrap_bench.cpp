// --bootstrap 1000 on 100 species x 20 specimens x 20 measured characters,
// beside its floor measured in the same run: as many plain weighings by the
// method (20 characters x 1,000 analyses of the sample itself, into the same
// sums and means), on the same number of threads, a character a task.
//
// The characters' means climb over the species by a step that differs from
// character to character, under a noise of one unit, so that D runs from
// the aggregative to the discriminative grades and the resamples move it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "methods/continuous_analysis.h"
#include "pool/worker_pool.h"
#include "tests/support/seeded_random.h"
#include "tests/support/study_builders.h"
#include "weigh/weigh.h"

namespace {

namespace d = taxweight::datafile;
using taxweight::test_support::SeededRandom;

constexpr int kSpecies = 100;
constexpr int kSpecimens = 20;
constexpr int kCharacters = 20;
constexpr std::int64_t kResamples = 1000;
constexpr float kQ = 5.6f;  // about the upper 5% point for 100 means and 1,900 df

const d::Study& study() {
  static const d::Study s = [] {
    d::Study made;
    SeededRandom random(2026);
    for (int j = 0; j < kSpecies; ++j)
      made.species.push_back(std::string(1, 'S').append(std::to_string(j)));
    for (int c = 0; c < kCharacters; ++c) {
      std::vector<std::vector<float>> species(kSpecies);
      const float step = 0.02f * static_cast<float>(c + 1);
      for (int j = 0; j < kSpecies; ++j) {
        for (int i = 0; i < kSpecimens; ++i) {
          const float noise = static_cast<float>(random.below(1000)) / 1000.0f;
          species[static_cast<std::size_t>(j)].push_back(step * static_cast<float>(j) + noise);
        }
      }
      made.characters.push_back(taxweight::test_support::continuous(
          std::string(1, 'm').append(std::to_string(c)), species));
    }
    return made;
  }();
  return s;
}

std::size_t workers(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0)) - 1;
}

// The floor: each character weighed kResamples times on its sample.
void BM_PlainWeighings(benchmark::State& state) {
  const d::Study& s = study();
  d::WorkerPool pool(workers(state));
  for (auto _ : state) {
    pool.run(s.characters.size(), [&](std::size_t index) {
      const d::ContinuousData& data = s.characters[index].continuous;
      std::vector<std::span<const float>> rows;
      for (std::size_t j = 0; j < s.species.size(); ++j)
        rows.emplace_back(data.values.data() + data.start[j], data.specimens(j));
      std::vector<float> sums(rows.size()), means(rows.size());
      const taxweight::methods::MeasuredCharacter character{kSpecies, kSpecimens, kQ, rows};
      for (std::int64_t b = 0; b < kResamples; ++b) {
        benchmark::DoNotOptimize(taxweight::methods::continuous_degree(character, sums, means));
      }
    });
  }
}

// The study weighed with --bootstrap 1000: the sample, then the resamples.
void BM_Bootstrap(benchmark::State& state) {
  const d::Study& s = study();
  d::WeighOptions options;
  options.fixed_q = kQ;
  options.bootstrap = kResamples;
  d::WorkerPool pool(workers(state));
  for (auto _ : state) benchmark::DoNotOptimize(d::weigh_study(s, options, pool));
}

void threads(benchmark::internal::Benchmark* b) {
  for (const int jobs : {1, 2, 4, 8, 15}) b->Arg(jobs);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PlainWeighings)->Apply(threads);
BENCHMARK(BM_Bootstrap)->Apply(threads);

}  // namespace

BENCHMARK_MAIN();
