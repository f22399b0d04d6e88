// The notes of the weighing.
#include "weigh/notes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <utility>

#include "methods/continuous_analysis.h"
#include "methods/letter_groups.h"
#include "methods/nearest_pair.h"
#include "text/number_text.h"

namespace taxweight::datafile {

namespace {

constexpr std::size_t kNamed = 5;  // species named in a note

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * fraction);
  return text;
}

// One reason a discrete character leaves species out: its cells' code, the
// words for one and for more, and whether the note names cells or species.
struct LeftOutReason {
  std::int32_t code;
  const char* one;
  const char* more;
};
constexpr LeftOutReason kReasons[] = {
    {DiscreteData::kPolymorphic, "polymorphic cell", "polymorphic cells"},
    {DiscreteData::kUncertain, "uncertain cell", "uncertain cells"},
    {DiscreteData::kDisagree, "species with rows that disagree", "species with rows that disagree"},
    {DiscreteData::kMissing, "missing", "missing"},
    {DiscreteData::kGap, "gap", "gaps"},
};

// The first species by name, and how many more.
std::string named(const Study& study, const std::vector<std::size_t>& species) {
  std::string names;
  for (std::size_t i = 0; i < std::min(species.size(), kNamed); ++i) {
    names += (i == 0 ? "" : ", ") + study.species[species[i]];
  }
  if (species.size() > kNamed) names += " and " + std::to_string(species.size() - kNamed) + " more";
  return names;
}

}  // namespace

std::string short_number(double value) {
  if (std::isnan(value)) return "nan";  // whatever its sign bit
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

std::string left_out_note(const Study& study, const DiscreteData& data) {
  std::string note;
  for (const LeftOutReason& reason : kReasons) {
    std::vector<std::size_t> species;
    for (std::size_t j = 0; j < data.state_of.size(); ++j) {
      if (data.state_of[j] == reason.code) species.push_back(j);
    }
    if (species.empty()) continue;
    note += (note.empty() ? "left out: " : ", ") + std::to_string(species.size()) + ' ' +
            (species.size() == 1 ? reason.one : reason.more) + " (" + named(study, species) + ")";
  }
  return note;
}

std::string unmeasured_note(const Study& study, std::span<const std::int32_t> counts) {
  std::vector<std::size_t> left;
  for (std::size_t j = 0; j < counts.size(); ++j) {
    if (counts[j] == 0) left.push_back(j);
  }
  return "left out: " + std::to_string(left.size()) + " species without a measurement (" +
         named(study, left) + ")";
}

std::string specimen_range_note(std::size_t fewest, std::size_t most) {
  return "specimens per species " + std::to_string(fewest) + "\xE2\x80\x93" + std::to_string(most);
}

Comparisons compare_means(std::span<const float> means, const methods::PairLsd& lsd) {
  Comparisons c;
  c.by_mean.resize(means.size());
  std::iota(c.by_mean.begin(), c.by_mean.end(), std::size_t{0});
  std::stable_sort(c.by_mean.begin(), c.by_mean.end(), [&](std::size_t a, std::size_t b) {
    if (std::isnan(means[a]) || std::isnan(means[b]))
      return !std::isnan(means[a]) && std::isnan(means[b]);
    return means[a] > means[b];
  });
  if (const auto letters = methods::letter_sets(means, lsd)) {
    c.letters = SpeciesLetters(*letters, means.size());
  }
  if (c.letters.empty() && !means.empty()) {
    c.letters_note = "more than " + std::to_string(methods::kMaxLetters) + " letters";
  }
  c.differing = DifferingPairs({means.begin(), means.end()}, lsd);
  return c;
}

namespace {

// The analysis of variance in double precision, by two passes: each
// species' mean, then the squared deviations from it.
struct DoubleAnalysis {
  std::vector<double> means;
  double residual_mean_square = 0.0;
};

DoubleAnalysis double_analysis(std::span<const std::span<const float>> rows) {
  DoubleAnalysis a;
  double squares = 0.0;
  std::size_t measurements = 0;
  for (const std::span<const float> x : rows) {
    double mean = 0.0;
    for (const float v : x) mean += v;
    mean /= static_cast<double>(x.size());
    for (const float v : x) squares += (v - mean) * (v - mean);
    a.means.push_back(mean);
    measurements += x.size();
  }
  a.residual_mean_square = squares / static_cast<double>(measurements - rows.size());
  return a;
}

// The pairs alike in double precision, each pair's least significant
// difference q sqrt(ms / 2 (1/n_i + 1/n_j)): the means sorted, so that only
// the pairs between the smallest and the largest difference are tested one
// by one.
std::int64_t double_pairs_alike(std::span<const std::span<const float>> rows,
                                const DoubleAnalysis& a, double q) {
  const auto lsd = [&](std::size_t i, std::size_t j) {
    const double h =
        1.0 / static_cast<double>(rows[i].size()) + 1.0 / static_cast<double>(rows[j].size());
    return q * std::sqrt(a.residual_mean_square / 2.0 * h);
  };
  std::size_t fewest = rows[0].size(), most = rows[0].size();
  for (const auto& x : rows) {
    fewest = std::min(fewest, x.size());
    most = std::max(most, x.size());
  }
  const double smallest = q * std::sqrt(a.residual_mean_square / static_cast<double>(most));
  const double largest = q * std::sqrt(a.residual_mean_square / static_cast<double>(fewest));
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < a.means.size(); ++i) {
    if (!std::isnan(a.means[i])) order.push_back(i);
  }
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return a.means[x] < a.means[y]; });
  std::int64_t alike = 0;
  for (std::size_t p = 0; p < order.size(); ++p) {
    const double m = a.means[order[p]];
    std::size_t r = p + 1;
    while (r < order.size() && a.means[order[r]] - m <= smallest) ++r;  // surely alike
    alike += static_cast<std::int64_t>(r - p - 1);
    for (; r < order.size() && a.means[order[r]] - m <= largest; ++r) {
      if (a.means[order[r]] - m <= lsd(order[p], order[r])) ++alike;
    }
  }
  return alike;
}

}  // namespace

void precision_notes(CharacterWeight& w, const Study& study, const MethodResult& method) {
  const DoubleAnalysis a = double_analysis(method.rows);
  const double single = method.residual_mean_square;
  const double apart = a.residual_mean_square == 0.0
                           ? (single == 0.0 ? 0.0 : 1.0)
                           : std::fabs(single - a.residual_mean_square) / a.residual_mean_square;
  if (!(apart <= 0.01)) {  // a NaN or an infinity from overflow too
    w.notes.push_back("rounding-sensitive: residual mean square " + short_number(single) +
                      " in single precision, " + short_number(a.residual_mean_square) +
                      " in double");
  }
  const double k = static_cast<double>(method.rows.size());
  const double alike = static_cast<double>(double_pairs_alike(method.rows, a, w.q));
  const auto d_double = static_cast<float>(5.0 * (1.0 - 2.0 * alike / (k * (k - 1.0))));
  if (!(d_double == method.d) && !(std::isnan(d_double) && std::isnan(method.d))) {
    w.d_in_double = d_double;
    w.notes.push_back("rounding-sensitive: in double precision D = " +
                      text::fixed_text(d_double, 4));
  }
  // The pair nearest its least significant difference.
  constexpr double kNear = 0.001;
  if (const auto pair = methods::nearest_within(method.means, method.lsd, kNear)) {
    w.notes.push_back("rounding-sensitive: pair " + study.species[method.species[pair->first]] +
                      "/" + study.species[method.species[pair->second]] + " at " +
                      percent(pair->distance) + " of the LSD");
  }
}

}  // namespace taxweight::datafile
