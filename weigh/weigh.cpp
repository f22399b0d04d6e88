// Every character of a study through the methods of the dialogue.
//
// A discrete character is weighed on the species that have one state; a
// continuous one on the species that have at least one measurement, by the
// method when every such species has the same number of them and by the
// Tukey-Kramer form of the test when they differ. Characters are weighed on
// the threads of the run's pool, one character a task; each character's
// arithmetic runs on one thread in the order of the file, so the result does
// not depend on their number.
// Tested in tests/readers/table_options_test.cpp, tests/readers/table_reader_test.cpp,
// tests/weigh/precision_test.cpp, tests/weigh/real_data_test.cpp, tests/weigh/weigh_notes_test.cpp,
// tests/weigh/weigh_test.cpp, tests/writers/exports_test.cpp.
#include "weigh/weigh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <span>
#include <utility>

#include "methods/continuous_analysis.h"
#include "methods/discrete_analysis.h"
#include "methods/double_analysis.h"
#include "methods/letter_groups.h"
#include "methods/pair_lsd.h"
#include "methods/unequal_counts.h"
#include "pool/worker_pool.h"
#include "statistics/summaries.h"
#include "studentized/studentized_range.h"
#include "weigh/notes.h"
#include "weigh/stability.h"

namespace taxweight::datafile {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void not_weighed(CharacterWeight& w, std::string reason) {
  w.weighed = false;
  w.notes.insert(w.notes.begin(), std::move(reason));
}

// A residual mean square that is a NaN or an infinity: the squares of the
// measurements (beyond 1.8e19) or their sums overflow single precision, and
// every pair of means then differs (a NaN least significant difference) or
// none does (an infinite one). Such a D says nothing of the species: the
// character is not weighed.
bool overflowed(CharacterWeight& w, float residual_mean_square) {
  if (std::isfinite(residual_mean_square)) return false;
  not_weighed(w,
              "the analysis of variance overflows single precision: the residual mean square is " +
                  std::string(std::isnan(residual_mean_square) ? "not a number" : "infinite"));
  return true;
}

void set_degree(CharacterWeight& w, float d) {
  w.weighed = true;
  w.d = d;
  w.weights = methods::compute_weights(d);
  w.grade = methods::grade_index(w.weights.wd);
}

// ---- Discrete characters ------------------------------------------------------

// Why a discrete character with no species in a state is not weighed.
std::string none_coded(const DiscreteData& data) {
  const bool all_missing = std::all_of(data.state_of.begin(), data.state_of.end(),
                                       [](std::int32_t s) { return s == DiscreteData::kMissing; });
  return all_missing ? "no species coded" : "no species with a single state";
}

CharacterWeight weigh_discrete(const Study& study, const Character& c,
                               const WeighOptions& options) {
  CharacterWeight w;
  w.name = c.name;
  w.kind = CharacterKind::discrete;
  w.eliminated = c.eliminated;
  w.column = discrete_column(c.discrete, study.species.size());
  std::vector<std::int32_t> counts(c.discrete.states.size(), 0);
  for (const std::int32_t state : c.discrete.state_of) {
    if (DiscreteData::coded(state)) ++counts[static_cast<std::size_t>(state)];
  }
  // Only the states that some species shows count: a state without species
  // would make the product 0.
  std::erase(counts, 0);
  for (const std::int32_t count : counts) w.species += count;
  w.states = static_cast<std::int32_t>(counts.size());
  w.left_out = static_cast<std::int32_t>(study.species.size()) - w.species;
  w.notes = c.notes;
  if (c.eliminated || c.excluded) {
    not_weighed(w, c.eliminated ? "eliminated" : "excluded");
  } else if (!c.unreadable.empty()) {
    not_weighed(w, c.unreadable);
  } else if (w.species == 0) {
    not_weighed(w, none_coded(c.discrete));
  } else if (w.states < 2) {
    not_weighed(w, "one state only: nothing to separate");
  } else {
    const methods::DiscreteDegree degree = methods::discrete_degree(counts, w.species);
    if (degree.refused) {
      not_weighed(w, "the method refuses D = " + short_number(degree.d) + ", outside 0 to 5");
    } else {
      set_degree(w, degree.d);
      if (std::isnan(degree.d)) w.notes.insert(w.notes.begin(), "D is 0/0 for 2 species");
      if (options.bootstrap > 0 && w.grade >= 0) {
        w.stability = leave_one_out_discrete(counts, w.grade);
      }
    }
  }
  if (w.left_out > 0 && c.unreadable.empty()) w.notes.push_back(left_out_note(study, c.discrete));
  return w;
}

// ---- Continuous characters ----------------------------------------------------

// The upper alpha point of the studentized range for k means and df
// residual degrees of freedom, computed once for each design and shared by
// the threads.
class TableValues {
 public:
  explicit TableValues(double alpha) : alpha_(alpha) {}
  // Rounded once to single precision; NaN outside the range of the library.
  float q(std::int32_t k, std::int32_t df) {
    const std::lock_guard<std::mutex> lock(mutex_);  // lgamma is not reentrant
    const auto [at, added] = cache_.try_emplace({k, df}, kNaN);
    if (added) {
      at->second = static_cast<float>(studentized::studentized_range_quantile(alpha_, k, df));
    }
    return at->second;
  }

 private:
  double alpha_;
  std::mutex mutex_;
  std::map<std::pair<std::int32_t, std::int32_t>, float> cache_;
};

// The species of a continuous character that have measurements, and theirs.
struct Measured {
  std::vector<std::size_t> species;  // indices into the study's species
  std::vector<std::span<const float>> rows;
  std::size_t measurements = 0;
  std::size_t fewest = 0, most = 0;  // measurements of a species
};

Measured measured_species(const ContinuousData& data, std::size_t species) {
  Measured m;
  for (std::size_t j = 0; j < species; ++j) {
    const std::size_t n = data.specimens(j);
    if (n == 0) continue;
    m.fewest = m.species.empty() ? n : std::min(m.fewest, n);
    m.most = std::max(m.most, n);
    m.species.push_back(j);
    m.rows.emplace_back(data.values.data() + data.start[j], n);
    m.measurements += n;
  }
  return m;
}

// Why the methods cannot weigh the measured species, or empty.
std::string design_obstacle(const Measured& m) {
  if (m.species.size() < 2) return "fewer than 2 species measured";
  if (m.measurements > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return "more measurements than the method counts (2^31)";
  }
  if (m.measurements - m.species.size() < 1) {
    return "no residual degree of freedom: every species measured once";
  }
  return {};
}

// The means of the measured species, and NaN for the others.
void spread_means(CharacterWeight& w, const Measured& m, std::span<const float> means) {
  w.means.assign(w.counts.size(), kNaN);
  for (std::size_t i = 0; i < m.species.size(); ++i) w.means[m.species[i]] = means[i];
}

// The comparisons of the measured species, in the indices of the study's
// `species`: a species without measurements holds no letter.
Comparisons compare_species(const Measured& m, std::size_t species, std::span<const float> means,
                            const methods::PairLsd& lsd) {
  Comparisons c = compare_means(means, lsd);
  for (std::size_t& j : c.by_mean) j = m.species[j];
  c.letters = c.letters.spread(m.species, species);
  c.differing = DifferingPairs({means.begin(), means.end()}, lsd, m.species);
  return c;
}

// The method, on species that all have `specimens` measurements.
void weigh_balanced(CharacterWeight& w, const Study& study, const Measured& m,
                    const WeighOptions& options) {
  const auto species = static_cast<std::int32_t>(m.species.size());
  const auto specimens = static_cast<std::int32_t>(m.fewest);
  std::vector<float> sums(m.species.size()), means(m.species.size());
  const methods::MeasuredCharacter character{species, specimens, w.q, m.rows};
  methods::MeansByValue sorted;
  const methods::ContinuousDegree r = methods::continuous_degree(character, sums, means, sorted);
  if (overflowed(w, r.residual_mean_square)) return;
  w.lsd = w.lsd_smallest = w.lsd_largest = r.lsd;
  set_degree(w, r.d);
  spread_means(w, m, means);
  const methods::PairLsd lsd(r.lsd);
  precision_notes(w, study, {m.rows, means, m.species, lsd, r.residual_mean_square, r.d, &sorted});
  if (options.comparisons) w.comparisons = compare_species(m, w.counts.size(), means, lsd);
}

// The Tukey-Kramer form of the test, on species with different counts:
// each pair its own least significant difference.
void weigh_unbalanced(CharacterWeight& w, const Study& study, const Measured& m,
                      const WeighOptions& options) {
  std::vector<float> sums(m.species.size()), means(m.species.size());
  const methods::UnequalCountsCharacter character{w.q, m.rows};
  methods::MeansByValue sorted;
  methods::ClassPasses passes;
  const methods::UnequalCountsDegree r =
      methods::unequal_counts_degree(character, sums, means, sorted, passes);
  if (overflowed(w, r.residual_mean_square)) return;
  std::vector<std::int32_t> counts;
  for (const std::span<const float> row : m.rows)
    counts.push_back(static_cast<std::int32_t>(row.size()));
  const methods::PairLsd lsd(counts, w.q, r.residual_deviation);
  w.lsd_smallest = r.smallest_lsd;
  w.lsd_largest = r.largest_lsd;
  set_degree(w, r.d);
  spread_means(w, m, means);
  precision_notes(w, study,
                  {m.rows, means, m.species, lsd, r.residual_mean_square, r.d, &sorted, &passes});
  if (options.comparisons) w.comparisons = compare_species(m, w.counts.size(), means, lsd);
}

// Every step in double precision (--precision double): the means, the sums
// of squares, each pair's lsd, D and the weights, each kept in single
// precision only to be shown. The letters and the pairs that differ compare
// those means, under the method's lsd of the residual deviation of double
// precision.
void weigh_in_double(CharacterWeight& w, const Study& study, const Measured& m,
                     const WeighOptions& options) {
  const methods::DoubleDegree r = methods::double_degree(m.rows, w.q);
  std::vector<float> means;
  for (const double mean : r.means) means.push_back(static_cast<float>(mean));
  w.precision = Precision::double_precision;
  w.weighed = true;
  w.d = static_cast<float>(r.d);
  const methods::WeightsInDouble weights = methods::weights_in_double(r.d);
  w.weights = weights.weights;
  w.grade = weights.grade;
  w.lsd_smallest = static_cast<float>(r.smallest_lsd);
  w.lsd_largest = static_cast<float>(r.largest_lsd);
  if (!w.unequal_counts()) w.lsd = w.lsd_smallest;
  spread_means(w, m, means);
  std::vector<std::int32_t> counts;
  for (const std::span<const float> row : m.rows)
    counts.push_back(static_cast<std::int32_t>(row.size()));
  const auto mean_square = static_cast<float>(r.residual_mean_square);
  const methods::PairLsd lsd =
      w.unequal_counts()
          ? methods::PairLsd(counts, w.q, static_cast<float>(std::sqrt(r.residual_mean_square)))
          : methods::PairLsd(w.lsd);
  nearest_pair_note(w, study, {m.rows, means, m.species, lsd, mean_square, w.d});
  if (options.comparisons) w.comparisons = compare_species(m, w.counts.size(), means, lsd);
}

// The statistics beside the weight, in double precision from the same
// measurements, and the note when the species' variances differ (the
// Brown-Forsythe test below alpha): the Tukey test assumes they do not.
// The test says nothing when no species has spread about its median.
void add_analysis(CharacterWeight& w, const Measured& m, double alpha) {
  MeasuredStatistics a;
  a.species.resize(w.counts.size());
  for (std::size_t i = 0; i < m.species.size(); ++i) {
    a.species[m.species[i]] = statistics::summarize(m.rows[i]);
  }
  a.anova = statistics::one_way_anova(m.rows);
  a.brown_forsythe = statistics::brown_forsythe(m.rows);
  a.q = static_cast<double>(w.q);
  // Species of one or two specimens have no spread about their median to
  // compare (a within sum of squares of 0): the test then says nothing.
  const bool defined = a.brown_forsythe.ss_within > 0 && std::isfinite(a.brown_forsythe.f);
  if (defined && a.brown_forsythe.p < alpha) {
    w.notes.push_back(
        "variances differ between species: Brown\xE2\x80\x93"
        "Forsythe p = " +
        short_number(a.brown_forsythe.p));
  }
  w.analysis = std::move(a);
}

CharacterWeight weigh_continuous(const Study& study, const Character& c,
                                 const WeighOptions& options, TableValues& table,
                                 std::size_t index) {
  CharacterWeight w;
  w.name = c.name;
  w.kind = CharacterKind::continuous;
  w.eliminated = c.eliminated;
  const std::size_t species = study.species.size();
  w.counts.resize(species);
  for (std::size_t j = 0; j < species; ++j) {
    w.counts[j] = static_cast<std::int32_t>(
        std::min<std::size_t>(c.continuous.specimens(j), std::numeric_limits<std::int32_t>::max()));
  }
  w.notes = c.notes;
  if (c.eliminated || c.excluded || !c.unreadable.empty()) {
    not_weighed(w, c.eliminated ? "eliminated" : c.excluded ? "excluded" : c.unreadable);
    return w;
  }
  const Measured m = measured_species(c.continuous, species);
  w.species = static_cast<std::int32_t>(m.species.size());
  w.left_out = static_cast<std::int32_t>(species - m.species.size());
  if (w.left_out > 0) w.notes.push_back(unmeasured_note(study, w.counts));
  w.specimens = m.fewest == m.most ? static_cast<std::int32_t>(std::min<std::size_t>(
                                         m.fewest, std::numeric_limits<std::int32_t>::max()))
                                   : CharacterWeight::kUnequalCounts;
  if (const std::string obstacle = design_obstacle(m); !obstacle.empty()) {
    not_weighed(w, obstacle);
    return w;
  }
  const auto k = static_cast<std::int32_t>(m.species.size());
  w.q = options.fixed_q ? *options.fixed_q
                        : table.q(k, static_cast<std::int32_t>(m.measurements) - k);
  if (std::isnan(w.q)) {
    not_weighed(w, "the table value q cannot be computed: give --q");
    return w;
  }
  if (w.unequal_counts()) w.notes.insert(w.notes.begin(), specimen_range_note(m.fewest, m.most));
  if (options.precision == Precision::double_precision) {
    weigh_in_double(w, study, m, options);
  } else if (!w.unequal_counts()) {
    weigh_balanced(w, study, m, options);
  } else {
    weigh_unbalanced(w, study, m, options);
  }
  if (w.weighed) add_analysis(w, m, options.alpha);
  // Resampled by the method, in its single precision, with the character's q,
  // the design being the sample's; a D not defined has no grade to keep.
  if (options.bootstrap > 0 && options.precision == Precision::single_precision && w.weighed &&
      w.grade >= 0) {
    w.stability = bootstrap_measured(m.rows, w.q, options.bootstrap, options.seed, index, w.grade);
  }
  return w;
}

CharacterWeight weigh_character(const Study& study, std::size_t index, const WeighOptions& options,
                                TableValues& table) {
  const Character& c = study.characters[index];
  CharacterWeight w = c.kind == CharacterKind::discrete
                          ? weigh_discrete(study, c, options)
                          : weigh_continuous(study, c, options, table, index);
  for (const std::string& note : study.notes) w.notes.push_back(note);
  return w;
}

}  // namespace

WeighedStudy weigh_study(const Study& study, const WeighOptions& options, WorkerPool& pool) {
  WeighedStudy result;
  result.species = study.species;
  result.block_title = study.block_title;
  result.character_blocks = study.character_blocks;
  result.default_weight_set = study.default_weight_set;
  result.bootstrap = options.bootstrap;
  result.characters.resize(study.characters.size());
  TableValues table(options.alpha);
  std::atomic<std::size_t> done{0};
  pool.run(study.characters.size(), [&](std::size_t i) {
    result.characters[i] = weigh_character(study, i, options, table);
    const std::size_t finished = ++done;
    if (options.progress) options.progress(finished, study.characters.size());
  });
  return result;
}

WeighedStudy weigh_study(const Study& study, const WeighOptions& options) {
  const std::size_t threads =
      std::min(static_cast<std::size_t>(std::max(options.jobs, 1)), study.characters.size());
  WorkerPool pool(threads > 1 ? threads - 1 : 0);
  return weigh_study(study, options, pool);
}

}  // namespace taxweight::datafile
