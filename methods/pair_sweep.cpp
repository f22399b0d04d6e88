// The pairs alike and the pairs that differ, by the sorted sweep and by the
// all-pairs scan.
// Tested in tests/methods/pair_sweep_test.cpp.
#include "methods/pair_sweep.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "methods/class_passes.h"
#include "methods/class_sweep.h"
#include "methods/means_alike.h"
#include "methods/sorted_means.h"
#include "methods/sorted_sweep.h"

namespace taxweight::methods {

namespace {

// Every pair with an infinite mean, each once, and whether it is alike.
template <typename Visit>
void infinite_pairs(std::span<const float> means, const MeansByValue& m, const PairLsd& lsd,
                    Visit visit) {
  for (const std::size_t a : m.infinite) {
    for (std::size_t b = 0; b < means.size(); ++b) {
      if (b == a || std::isnan(means[b]) || (std::isinf(means[b]) && b < a)) continue;
      visit(a, b, means_alike(means[a], means[b], lsd(a, b)));
    }
  }
}

// Every pair with a NaN mean, each once: none is alike.
template <typename Visit>
void not_a_number_pairs(std::span<const float> means, const MeansByValue& m, Visit visit) {
  for (const std::size_t a : m.not_a_number) {
    for (std::size_t b = 0; b < means.size(); ++b) {
      if (b != a && !(std::isnan(means[b]) && b < a)) visit(a, b);
    }
  }
}

// Pairs (first < second) into the method's pair order by two counting sorts,
// on the second species and then, stably, on the first.
void into_pair_order(std::vector<SpeciesPair>& pairs, std::size_t species) {
  std::vector<SpeciesPair> sorted(pairs.size());
  auto by = [&](const std::vector<SpeciesPair>& from, std::vector<SpeciesPair>& to, auto key) {
    std::vector<std::size_t> start(species + 1, 0);
    for (const SpeciesPair& p : from) ++start[key(p) + 1];
    for (std::size_t s = 0; s < species; ++s) start[s + 1] += start[s];
    for (const SpeciesPair& p : from) to[start[key(p)]++] = p;
  };
  by(pairs, sorted, [](const SpeciesPair& p) { return p.second; });
  by(sorted, pairs, [](const SpeciesPair& p) { return p.first; });
}

SpeciesPair ordered(std::size_t a, std::size_t b) {
  return a < b ? SpeciesPair{a, b} : SpeciesPair{b, a};
}

// The pairs alike of the finite means by their count classes.
std::int64_t finite_alike_by_classes(const MeansByValue& m, const PairLsd& lsd) {
  const auto v = by_class<float>(m.finite, lsd.classes(),
                                 [&](std::size_t species) { return lsd.class_of(species); });
  return alike_by_classes(v, [&](std::size_t a, std::size_t b) {
    const float l = lsd.between(a, b);
    // An lsd below 0 or NaN: no pair of the two classes is alike.
    auto alike = [l](float x, float y) { return means_alike(x, y, l); };
    return l >= 0.0f ? std::optional(alike) : std::nullopt;
  });
}

// The pairs alike by the sweep of the finite means and the pairs with an
// infinite mean one by one. The sweep settles the pairs within the smallest
// lsd and beyond the largest; the band between is tested pair by pair, or,
// when that costs more than a pass for each pair of count classes, every
// finite pair is counted by the classes.
std::int64_t alike_count(std::span<const float> means, const MeansByValue& m, const PairLsd& lsd,
                         ClassPasses* passes = nullptr) {
  std::int64_t alike = 0, band = 0;
  const std::vector<SortedMean>& v = m.finite;
  const auto value = [&](std::size_t i) { return v[i].value; };
  std::size_t near_end = 0;
  sorted_sweep(
      v.size(), value, lsd.smallest(), lsd.largest(),
      [&](std::size_t i, std::size_t end) {
        alike += static_cast<std::int64_t>(end - i - 1);
        near_end = end;
      },
      [](std::size_t, std::size_t) {},
      [&](std::size_t, std::size_t from) { band += static_cast<std::int64_t>(from - near_end); });
  if (band > 0 && classes_pay(lsd.classes(), v.size(), band)) {
    if (passes != nullptr) {
      *passes = class_passes(v, lsd);
      alike = passes->finite_alike;
    } else {
      alike = finite_alike_by_classes(m, lsd);
    }
  } else if (band > 0) {
    sorted_sweep(
        v.size(), value, lsd.smallest(), lsd.largest(), [](std::size_t, std::size_t) {},
        [&](std::size_t i, std::size_t t) {
          if (means_alike(v[i].value, v[t].value, lsd(v[i].species, v[t].species))) ++alike;
        },
        [](std::size_t, std::size_t) {});
  }
  infinite_pairs(means, m, lsd, [&](std::size_t, std::size_t, bool is_alike) {
    if (is_alike) ++alike;
  });
  return alike;
}

// Fewer pairs differ than are alike: each differing pair from the sweep,
// then into pair order.
std::vector<SpeciesPair> differing_by_sweep(std::span<const float> means, const MeansByValue& m,
                                            const PairLsd& lsd) {
  const std::vector<SortedMean>& v = m.finite;
  std::vector<SpeciesPair> pairs;
  sorted_sweep(
      v.size(), [&](std::size_t i) { return v[i].value; }, lsd.smallest(), lsd.largest(),
      [](std::size_t, std::size_t) {},
      [&](std::size_t i, std::size_t t) {
        if (!means_alike(v[i].value, v[t].value, lsd(v[i].species, v[t].species))) {
          pairs.push_back(ordered(v[i].species, v[t].species));
        }
      },
      [&](std::size_t i, std::size_t from) {
        for (std::size_t t = from; t < v.size(); ++t) {
          pairs.push_back(ordered(v[i].species, v[t].species));
        }
      });
  infinite_pairs(means, m, lsd, [&](std::size_t a, std::size_t b, bool is_alike) {
    if (!is_alike) pairs.push_back(ordered(a, b));
  });
  not_a_number_pairs(means, m,
                     [&](std::size_t a, std::size_t b) { pairs.push_back(ordered(a, b)); });
  into_pair_order(pairs, means.size());
  return pairs;
}

// Species by species, every later species not marked alike with it, each
// row of partners handed to `visit` (skipped when empty). A row costs its
// later species and its runs, so the whole costs at most twice the pairs
// when most pairs differ, and needs no sort and no room for the pairs.
template <typename Visit>
void rows_by_marks(std::span<const float> means, const MeansByValue& m, const PairLsd& lsd,
                   Visit visit) {
  const std::vector<SortedMean>& v = m.finite;
  const std::size_t n = means.size(), f = v.size();
  const SweepRuns r = sweep_runs(
      v.size(), [&](std::size_t t) { return v[t].value; }, lsd);
  std::vector<std::size_t> position(n, f);
  for (std::size_t i = 0; i < f; ++i) position[v[i].species] = i;
  std::vector<unsigned char> alike(n, 0);
  std::vector<std::size_t> row;
  row.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t i = position[j];
    auto mark = [&](unsigned char to) {
      for (std::size_t t = r.near_lo[i]; t < r.near_hi[i]; ++t) alike[v[t].species] = to;
      auto test = [&](std::size_t lo, std::size_t hi) {
        for (std::size_t t = lo; t < hi; ++t) {
          if (to == 0 || means_alike(v[i].value, v[t].value, lsd(j, v[t].species)))
            alike[v[t].species] = to;
        }
      };
      test(r.far_lo[i], r.near_lo[i]);
      test(r.near_hi[i], r.far_hi[i]);
    };
    if (i < f) mark(1);
    row.clear();
    for (std::size_t k = j + 1; k < n; ++k) {
      const bool is_alike =
          i < f && position[k] < f ? alike[k] != 0 : means_alike(means[j], means[k], lsd(j, k));
      if (!is_alike) row.push_back(k);
    }
    if (i < f) mark(0);
    if (!row.empty()) visit(j, std::span<const std::size_t>(row));
  }
}

// The same by testing every pair: for lsd bounds the sweep cannot use.
template <typename Visit>
void rows_by_scan(std::span<const float> means, const PairLsd& lsd, Visit visit) {
  std::vector<std::size_t> row;
  for (std::size_t j = 0; j < means.size(); ++j) {
    row.clear();
    for (std::size_t k = j + 1; k < means.size(); ++k) {
      if (!means_alike(means[j], means[k], lsd(j, k))) row.push_back(k);
    }
    if (!row.empty()) visit(j, std::span<const std::size_t>(row));
  }
}

// Most pairs differ: the rows, one after another.
std::vector<SpeciesPair> differing_by_rows(std::span<const float> means, const MeansByValue& m,
                                           const PairLsd& lsd, std::int64_t differ) {
  std::vector<SpeciesPair> pairs;
  pairs.reserve(static_cast<std::size_t>(differ));
  rows_by_marks(means, m, lsd, [&](std::size_t j, std::span<const std::size_t> row) {
    for (const std::size_t k : row) pairs.emplace_back(j, k);
  });
  return pairs;
}

}  // namespace

std::int64_t pairs_alike_sorted(std::span<const float> means, float lsd) {
  return pairs_alike_sorted(means, PairLsd(lsd));
}

std::int64_t pairs_alike(std::span<const float> means, const PairLsd& lsd) {
  std::int64_t alike = 0;
  for (std::size_t j = 0; j < means.size(); ++j) {
    for (std::size_t k = j + 1; k < means.size(); ++k) {
      if (means_alike(means[j], means[k], lsd(j, k))) ++alike;
    }
  }
  return alike;
}

std::int64_t pairs_alike_sorted(std::span<const float> means, const PairLsd& lsd) {
  if (bounds_unusable(lsd)) return pairs_alike(means, lsd);
  return alike_count(means, means_by_value(means), lsd);
}

std::int64_t pairs_alike_sorted(std::span<const float> means, const PairLsd& lsd,
                                const MeansByValue& sorted) {
  if (bounds_unusable(lsd)) return pairs_alike(means, lsd);
  return alike_count(means, sorted, lsd);
}

std::int64_t pairs_alike_sorted(std::span<const float> means, const PairLsd& lsd,
                                const MeansByValue& sorted, ClassPasses& passes) {
  passes = {};
  if (bounds_unusable(lsd)) return pairs_alike(means, lsd);
  return alike_count(means, sorted, lsd, &passes);
}

std::int64_t pairs_alike_by_classes(std::span<const float> means, const PairLsd& lsd) {
  if (lsd.classes() == 0) return pairs_alike_sorted(means, lsd.smallest());
  const MeansByValue m = means_by_value(means);
  std::int64_t alike = finite_alike_by_classes(m, lsd);
  infinite_pairs(means, m, lsd, [&](std::size_t, std::size_t, bool is_alike) {
    if (is_alike) ++alike;
  });
  return alike;
}

std::vector<SpeciesPair> differing_pairs(std::span<const float> means, const PairLsd& lsd) {
  if (bounds_unusable(lsd)) return differing_pairs_by_scan(means, lsd);
  const MeansByValue m = means_by_value(means);
  const auto n = static_cast<std::int64_t>(means.size());
  const std::int64_t alike = alike_count(means, m, lsd);
  const std::int64_t differ = n * (n - 1) / 2 - alike;
  return differ >= alike ? differing_by_rows(means, m, lsd, differ)
                         : differing_by_sweep(means, m, lsd);
}

std::vector<SpeciesPair> differing_pairs(std::span<const float> means, float lsd) {
  return differing_pairs(means, PairLsd(lsd));
}

void differing_rows(std::span<const float> means, const PairLsd& lsd, const DifferingRow& row) {
  if (bounds_unusable(lsd)) return rows_by_scan(means, lsd, row);
  rows_by_marks(means, means_by_value(means), lsd, row);
}

std::vector<SpeciesPair> differing_pairs_by_scan(std::span<const float> means, const PairLsd& lsd) {
  std::vector<SpeciesPair> pairs;
  for (std::size_t j = 0; j < means.size(); ++j) {
    for (std::size_t k = j + 1; k < means.size(); ++k) {
      if (!means_alike(means[j], means[k], lsd(j, k))) pairs.emplace_back(j, k);
    }
  }
  return pairs;
}

}  // namespace taxweight::methods
