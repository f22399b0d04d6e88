// The notes of the weighing.
// Tested in tests/weigh/weigh_notes_test.cpp, tests/weigh/precision_test.cpp.
#include "weigh/notes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <utility>

#include "methods/continuous_analysis.h"
#include "methods/design_limits.h"
#include "methods/double_analysis.h"
#include "methods/letter_groups.h"
#include "methods/nearest_pair.h"
#include "text/number_text.h"

namespace taxweight::datafile {

namespace {

constexpr std::size_t kNamed = 5;  // species named in a note

// Takes a fraction, not a percentage: a distance of 0.00042 is shown as "0.04%".
std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * fraction);
  return text;
}

// One reason a discrete character leaves species out: its cells' code, the
// words for one and for more, and whether the note names cells or species.
struct LeftOutReason {
  // Compared with the entries of `state_of`. A code that has no row in `kReasons` would leave its
  // species out of the note.
  std::int32_t code;
  const char* one;
  const char* more;
};
// The order here is the order of the reasons in the note.
constexpr LeftOutReason kReasons[] = {
    {DiscreteData::kPolymorphic, "polymorphic cell", "polymorphic cells"},
    {DiscreteData::kUncertain, "uncertain cell", "uncertain cells"},
    {DiscreteData::kDisagree, "species with rows that disagree", "species with rows that disagree"},
    {DiscreteData::kMissing, "missing", "missing"},
    {DiscreteData::kGap, "gap", "gaps"},
};

// The first species by name, and how many more.
std::string named(const Study& study, const std::vector<std::size_t>& species) {
  // `species` holds indices into `study.species`, so they must be study indices, not positions
  // among the measured species.
  std::string names;
  for (std::size_t i = 0; i < std::min(species.size(), kNamed); ++i) {
    names += (i == 0 ? "" : ", ") + study.species[species[i]];
  }
  // Seven species give five names and then " and 2 more"; exactly five give no tail.
  if (species.size() > kNamed) names += " and " + std::to_string(species.size() - kNamed) + " more";
  return names;
}

}  // namespace

std::string short_number(double value) {
  if (std::isnan(value)) return "nan";  // whatever its sign bit
  char text[32];
  // Four significant digits, with an exponent for very small or large values: 1.23456 gives
  // "1.235".
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// Goes through the species once for each reason, so they are grouped by reason and, within one,
// stay in study order. With no species left out the note is empty.
std::string left_out_note(const Study& study, const DiscreteData& data) {
  std::string note;
  for (const LeftOutReason& reason : kReasons) {
    std::vector<std::size_t> species;
    for (std::size_t j = 0; j < data.state_of.size(); ++j) {
      if (data.state_of[j] == reason.code) species.push_back(j);
    }
    if (species.empty()) continue;
    // The first reason that has species opens the note and later ones follow a comma, whichever
    // reasons were skipped before.
    note += (note.empty() ? "left out: " : ", ") + std::to_string(species.size()) + ' ' +
            (species.size() == 1 ? reason.one : reason.more) + " (" + named(study, species) + ")";
  }
  return note;
}

// `counts` has one entry for each species of the study, zeros included. With no zero among them
// the text would still be made, naming 0 species, so weigh_continuous asks for it only when some
// species is left out.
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

// Indices in the result are positions in `means`; compare_species turns them into study indices
// afterwards.
Comparisons compare_means(std::span<const float> means, const methods::PairLsd& lsd) {
  Comparisons c;
  c.by_mean.resize(means.size());
  std::iota(c.by_mean.begin(), c.by_mean.end(), std::size_t{0});
  // NaN means go last and tie with each other. A plain `>` would make a NaN equivalent to every
  // number, which is not a valid ordering for the sort. Equal means keep their index order: {2,
  // NaN, 5, 2} gives 2, 0, 3, 1.
  std::stable_sort(c.by_mean.begin(), c.by_mean.end(), [&](std::size_t a, std::size_t b) {
    if (std::isnan(means[a]) || std::isnan(means[b]))
      return !std::isnan(means[a]) && std::isnan(means[b]);
    return means[a] > means[b];
  });
  if (const auto letters = methods::letter_sets(means, lsd)) {
    c.letters = SpeciesLetters(*letters, means.size());
  }
  // Empty letters are read as too many letters, except when there are no means to give letters to.
  if (c.letters.empty() && !means.empty()) {
    c.letters_note = "more than " + std::to_string(methods::kMaxLetters) + " letters";
  }
  c.differing = DifferingPairs({means.begin(), means.end()}, lsd);
  return c;
}

// Needs `w.q` already set, since the second analysis must use the same table value as the first.
void precision_notes(CharacterWeight& w, const Study& study, const MethodResult& method) {
  const methods::DoubleDegree a = method.sorted != nullptr
                                      ? methods::double_degree(method.rows, w.q, *method.sorted)
                                      : methods::double_degree(method.rows, w.q);
  // Beyond the designs the dialogue can hold, the analysis in double
  // precision is there to be asked for.
  const bool beyond_dialogue =
      method.rows.size() > static_cast<std::size_t>(methods::kMaxSpecies) ||
      std::any_of(method.rows.begin(), method.rows.end(), [](std::span<const float> x) {
        return x.size() > static_cast<std::size_t>(methods::kMaxSpecimens);
      });
  const std::string ask =
      beyond_dialogue ? ": give --precision double for the analysis in double precision" : "";
  const double single = method.residual_mean_square;
  // The difference relative to the double result: 1.02 against 1.00 gives 0.02 and a note, 1.005
  // gives 0.005 and none. A double result of zero cannot be divided by, so any other single value
  // counts as wholly apart.
  const double apart = a.residual_mean_square == 0.0
                           ? (single == 0.0 ? 0.0 : 1.0)
                           : std::fabs(single - a.residual_mean_square) / a.residual_mean_square;
  if (!(apart <= 0.01)) {  // a NaN or an infinity from overflow too
    w.notes.push_back("rounding-sensitive: residual mean square " + short_number(single) +
                      " in single precision, " + short_number(a.residual_mean_square) +
                      " in double" + ask);
  }
  // Rounded to single precision before comparing; otherwise the extra digits of the double would
  // nearly always count as another D.
  const auto d_double = static_cast<float>(a.d);
  // NaN never equals itself, so two undefined D need their own test to count as agreeing. One NaN
  // against a number is a disagreement.
  if (!(d_double == method.d) && !(std::isnan(d_double) && std::isnan(method.d))) {
    w.d_in_double = d_double;
    w.notes.push_back(
        "rounding-sensitive: in double precision D = " + text::fixed_text(d_double, 4) + ask);
  }
  nearest_pair_note(w, study, method);
}

void nearest_pair_note(CharacterWeight& w, const Study& study, const MethodResult& method) {
  // The pair nearest its least significant difference.
  constexpr double kNear = 0.001;
  // Work already done by the caller is reused: weigh_balanced passes the sorted means,
  // weigh_unbalanced the passes too, weigh_in_double neither. `passes` without `sorted` is
  // ignored.
  const auto pair = method.sorted == nullptr
                        ? methods::nearest_within(method.means, method.lsd, kNear)
                    : method.passes == nullptr
                        ? methods::nearest_within(method.means, method.lsd, kNear, *method.sorted)
                        : methods::nearest_within(method.means, method.lsd, kNear, *method.sorted,
                                                  *method.passes);
  if (pair) {
    // The pair holds positions among the measured species, so each goes through `method.species`
    // to reach a name: with species {0, 2, 3}, position 1 is study species 2.
    w.notes.push_back("rounding-sensitive: pair " + study.species[method.species[pair->first]] +
                      "/" + study.species[method.species[pair->second]] + " at " +
                      percent(pair->distance) + " of the LSD");
  }
}

}  // namespace taxweight::datafile
