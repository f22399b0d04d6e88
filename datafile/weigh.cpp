// Every character of a study through the methods of the dialogue.
#include "datafile/weigh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>
#include <span>
#include <utility>

#include "methods/continuous_analysis.h"
#include "methods/discrete_analysis.h"
#include "methods/letter_groups.h"
#include "studentized/studentized_range.h"

namespace taxweight::datafile {

namespace {

// Turns each character of a study into a CharacterWeight, by one path for discrete characters and
// another for continuous ones. Each path first tests whether the data fit the method; at a failed
// test the character is kept, with the reason as its first note. Otherwise D comes from the
// methods code, and the weights and grade are derived from it. Continuous characters share one
// cache of table values, and then get rounding notes and, on request, comparisons between species.
// The notes of the study itself are added last to each character.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A number in the short form of the notes: 1.234 or 1.2e-05.
std::string short_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

std::string percent(double fraction) {
  char text[32];
  // Takes a fraction: 0.0005 gives "0.05%".
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * fraction);
  return text;
}

// The reason goes ahead of the notes already there, so w.notes must be assigned before this call;
// a later assignment would drop the reason.
void not_weighed(CharacterWeight& w, std::string reason) {
  w.weighed = false;
  w.notes.insert(w.notes.begin(), std::move(reason));
}

// The grade is read from WD, so the weights come first. A NaN d still counts as weighed.
void set_degree(CharacterWeight& w, float d) {
  w.weighed = true;
  w.d = d;
  w.weights = methods::compute_weights(d);
  w.grade = methods::grade_index(w.weights.wd);
}

// The species a discrete character leaves out: not coded, or coded by rows
// that disagree. The first five by name.
std::string left_out_note(const Study& study, const DiscreteData& data) {
  constexpr std::size_t kNamed = 5;
  std::vector<std::size_t> left;
  for (std::size_t j = 0; j < data.state_of.size(); ++j) {
    if (!DiscreteData::coded(data.state_of[j])) left.push_back(j);
  }
  std::string note = std::to_string(left.size()) + " species without a state, left out: ";
  for (std::size_t i = 0; i < std::min(left.size(), kNamed); ++i) {
    note += (i == 0 ? "" : ", ") + study.species[left[i]];
  }
  // With 7 species left out, five are named and the note ends in " and 2 more".
  if (left.size() > kNamed) note += " and " + std::to_string(left.size() - kNamed) + " more";
  return note;
}

CharacterWeight weigh_discrete(const Study& study, const Character& c) {
  CharacterWeight w;
  w.name = c.name;
  w.kind = CharacterKind::discrete;
  // One counter per declared state; a coded state is used as an index and so must be below
  // states.size().
  std::vector<std::int32_t> counts(c.discrete.states.size(), 0);
  for (const std::int32_t state : c.discrete.state_of) {
    if (DiscreteData::coded(state)) ++counts[static_cast<std::size_t>(state)];
  }
  // Only the states that some species shows count: a state without species
  // would make the product 0.
  std::erase(counts, 0);
  // Counts of 3, 0 and 2 have become 3 and 2 here, which gives 5 species and 2 states.
  for (const std::int32_t count : counts) w.species += count;
  w.states = static_cast<std::int32_t>(counts.size());
  w.notes = c.notes;
  const auto left_out = static_cast<std::int64_t>(study.species.size()) - w.species;
  // The order picks the message: an unreadable character gives its own reason, and "no species
  // coded" must come before the test on states, since no species also means no states.
  if (!c.unreadable.empty()) {
    not_weighed(w, c.unreadable);
  } else if (w.species == 0) {
    not_weighed(w, "no species coded");
  } else if (w.states < 2) {
    not_weighed(w, "one state only: nothing to separate");
  } else {
    const methods::DiscreteDegree degree = methods::discrete_degree(counts, w.species);
    if (degree.refused) {
      // The refused D appears only in the note; w.d stays NaN.
      not_weighed(w, "the method refuses D = " + short_number(degree.d) + ", outside 0 to 5");
    } else {
      set_degree(w, degree.d);
      if (std::isnan(degree.d)) w.notes.insert(w.notes.begin(), "D is 0/0 for 2 species");
    }
  }
  if (left_out > 0) w.notes.push_back(left_out_note(study, c.discrete));
  return w;
}

// The specimens per species must be the same for every species: the
// method's design. Empty when they are; else why not.
std::string unequal_design(const Study& study, const ContinuousData& data) {
  // Both searches start at species 0, so at least one species must exist; the caller has turned
  // away fewer than two. Strict comparisons keep the first species on a tie: with 5, 3, 5 and 3
  // specimens the note names the second species for 3 and the first for 5.
  std::size_t smallest = 0, largest = 0;
  for (std::size_t j = 1; j < study.species.size(); ++j) {
    if (data.specimens(j) < data.specimens(smallest)) smallest = j;
    if (data.specimens(j) > data.specimens(largest)) largest = j;
  }
  if (data.specimens(smallest) == data.specimens(largest)) return {};
  return "specimens per species differ: " + std::to_string(data.specimens(smallest)) + " (" +
         study.species[smallest] + ") to " + std::to_string(data.specimens(largest)) + " (" +
         study.species[largest] + ")";
}

// The upper alpha point of the studentized range for k means and df
// residual degrees of freedom, computed once for each design.
class TableValues {
 public:
  explicit TableValues(double alpha) : alpha_(alpha) {}
  // Rounded once to single precision; NaN outside the range of the library.
  float q(std::int32_t k, std::int32_t df) {
    // NaN is stored before the computation, so a design with too many means keeps it without a
    // call to the library. A design seen before returns its stored value, even when that is NaN.
    const auto [at, added] = cache_.try_emplace({k, df}, kNaN);
    if (added && k <= studentized::kMaxMeans) {
      at->second = static_cast<float>(studentized::studentized_range_quantile(alpha_, k, df));
    }
    return at->second;
  }

 private:
  double alpha_;
  // Keyed by k and df alone, which is enough because alpha_ is set once in the constructor.
  std::map<std::pair<std::int32_t, std::int32_t>, float> cache_;
};

// Where single precision decides: the method keeps its sums in single
// precision, and on large, tightly clustered measurements they cancel. The
// residual mean square again in double precision, by two passes (the
// deviations from each species' mean), and the pair nearest the least
// significant difference.
void rounding_notes(const Study& study, const ContinuousData& data,
                    const methods::ContinuousDegree& r, CharacterWeight& w) {
  double squares = 0.0;
  for (std::size_t j = 0; j < study.species.size(); ++j) {
    // The measurements of a species lie side by side in values, from start[j] on.
    const std::span<const float> x(data.values.data() + data.start[j], data.specimens(j));
    double mean = 0.0;
    for (const float v : x) mean += v;
    mean /= static_cast<double>(x.size());
    for (const float v : x) squares += (v - mean) * (v - mean);
  }
  const double varres = squares / r.df.residual;
  // The difference relative to the double result. A double result of 0 would divide by zero, so it
  // is handled apart: 0 when both are 0, else 1, which is over the limit and gives the note. For
  // example, 1.05 against 1.00 gives 0.05 and is noted, while 1.005 gives 0.005 and is not.
  const double apart =
      varres == 0.0 ? (r.residual_mean_square == 0.0f ? 0.0 : 1.0)
                    : std::fabs(static_cast<double>(r.residual_mean_square) - varres) / varres;
  if (apart > 0.01) {
    w.notes.push_back("rounding-sensitive: residual mean square " +
                      short_number(r.residual_mean_square) + " in single precision, " +
                      short_number(varres) + " in double");
  }
  // Written as a negation so that NaN leaves here too, along with zero and negative values; the
  // loop below divides by the LSD.
  if (!(r.lsd > 0.0f) || !std::isfinite(r.lsd)) return;
  double nearest = std::numeric_limits<double>::infinity();
  std::size_t a = 0, b = 0;
  for (std::size_t j = 0; j < w.means.size(); ++j) {
    for (std::size_t k = j + 1; k < w.means.size(); ++k) {
      const double difference = std::fabs(static_cast<double>(w.means[j]) - w.means[k]);
      const double distance = std::fabs(difference - r.lsd) / r.lsd;
      // A distance of NaN fails this comparison, so a pair with a NaN mean is passed over.
      if (distance < nearest) {
        nearest = distance;
        a = j;
        b = k;
      }
    }
  }
  // With an LSD of 2 and means 2.001 apart the distance is 0.0005, reported as 0.05%. If no pair
  // was found, nearest is still infinite and there is no note.
  if (nearest <= 0.001) {
    w.notes.push_back("rounding-sensitive: pair " + study.species[a] + "/" + study.species[b] +
                      " at " + percent(nearest) + " of the LSD");
  }
}

// The species by mean, their letters and the pairs that differ.
Comparisons compare_species(std::span<const float> means, float lsd) {
  Comparisons c;
  c.by_mean.resize(means.size());
  std::iota(c.by_mean.begin(), c.by_mean.end(), std::size_t{0});
  std::stable_sort(c.by_mean.begin(), c.by_mean.end(), [&](std::size_t a, std::size_t b) {
    // NaN means go last. Comparing them with > alone would break the strict weak ordering that the
    // sort requires. Equal means keep the order of the study.
    if (std::isnan(means[a]) || std::isnan(means[b]))
      return !std::isnan(means[a]) && std::isnan(means[b]);
    return means[a] > means[b];
  });
  c.letters = methods::letter_groups(means, lsd);
  // Letters that come back empty for a non-empty list of means are taken as the sign that there
  // were too many.
  if (c.letters.empty() && !means.empty()) c.letters_note = "too many letters to show";
  c.differing = methods::differing_pairs(means, lsd);
  return c;
}

CharacterWeight weigh_continuous(const Study& study, const Character& c,
                                 const WeighOptions& options, TableValues& table) {
  CharacterWeight w;
  w.name = c.name;
  w.kind = CharacterKind::continuous;
  const ContinuousData& data = c.continuous;
  const std::size_t species = study.species.size();
  w.species = static_cast<std::int32_t>(species);
  w.notes = c.notes;
  if (!c.unreadable.empty()) {
    not_weighed(w, c.unreadable);
    return w;
  }
  // Must come before unequal_design and specimens(0), which both read species 0.
  if (species < 2) {
    not_weighed(w, "fewer than 2 species");
    return w;
  }
  if (const std::string unequal = unequal_design(study, data); !unequal.empty()) {
    w.specimens = -1;
    not_weighed(w, unequal);
    return w;
  }
  const std::size_t specimens = data.specimens(0);
  // Clamped only so that the count fits its field; the limit on the data follows below.
  w.specimens = static_cast<std::int32_t>(std::min<std::size_t>(specimens, INT32_MAX));
  if (specimens < 2) {
    not_weighed(w, "fewer than 2 specimens per species");
    return w;
  }
  // As values holds the specimens of all the species, this bound also keeps nuto * (nex - 1) below
  // within 32 bits.
  if (data.values.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    not_weighed(w, "more measurements than the method counts (2^31)");
    return w;
  }
  const auto nuto = static_cast<std::int32_t>(species);
  const auto nex = static_cast<std::int32_t>(specimens);
  // A given q bypasses the table and its limit on the number of means. Otherwise 3 species with 5
  // specimens each look up k = 3 and df = 3 * 4 = 12.
  w.q = options.fixed_q ? *options.fixed_q : table.q(nuto, nuto * (nex - 1));
  if (std::isnan(w.q)) {
    not_weighed(w, nuto > studentized::kMaxMeans
                       ? "no table value q for more than " +
                             std::to_string(studentized::kMaxMeans) + " species: give --q"
                       : std::string("the table value q cannot be computed: give --q"));
    return w;
  }

  std::vector<std::span<const float>> rows(species);
  for (std::size_t j = 0; j < species; ++j) {
    // Views into the study's data, not copies. One length serves every row because unequal designs
    // have already returned.
    rows[j] = std::span<const float>(data.values.data() + data.start[j], specimens);
  }
  std::vector<float> somac(species);
  // Sized before the call, since continuous_degree gets it as a span and cannot make it grow.
  w.means.assign(species, kNaN);
  const methods::MeasuredCharacter character{nuto, nex, w.q, rows};
  const methods::ContinuousDegree r = methods::continuous_degree(character, somac, w.means);
  w.lsd = r.lsd;
  set_degree(w, r.d);
  // Reads w.means, so it must follow continuous_degree.
  rounding_notes(study, data, r, w);
  if (options.comparisons) w.comparisons = compare_species(w.means, w.lsd);
  return w;
}

}  // namespace

// Also true for a study without characters.
bool WeighedStudy::all_weighed() const {
  return std::all_of(characters.begin(), characters.end(),
                     [](const CharacterWeight& c) { return c.weighed; });
}

WeighedStudy weigh_study(const Study& study, const WeighOptions& options) {
  WeighedStudy result;
  result.species = study.species;
  // One table for the whole study, so characters of the same design share one computation.
  TableValues table(options.alpha);
  for (const Character& c : study.characters) {
    result.characters.push_back(c.kind == CharacterKind::discrete
                                    ? weigh_discrete(study, c)
                                    : weigh_continuous(study, c, options, table));
    // Appended at the end, so a reason for not weighing stays the first note.
    for (const std::string& note : study.notes) result.characters.back().notes.push_back(note);
  }
  return result;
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
