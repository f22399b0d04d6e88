// The rows of the table of weights and the texts of their cells.
// Tested in tests/weigh/weigh_test.cpp, tests/writers/plot_test.cpp.
#include "writers/output_rows.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "text/number_text.h"

namespace taxweight::datafile {

// The rows point into study.characters, so they hold only while the study lives and that vector is
// unchanged.
std::vector<const CharacterWeight*> rows_in_order(const WeighedStudy& study, RowOrder order) {
  std::vector<const CharacterWeight*> rows;
  for (const CharacterWeight& c : study.characters) rows.push_back(&c);
  if (order == RowOrder::weight) {
    // Stable, so that equal weights keep the order of the study: WD of 2, none, 5 and 2 come out
    // as 5, the first 2, the second 2, none.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CharacterWeight* a, const CharacterWeight* b) {
                       const bool a_has = a->weighed && !std::isnan(a->weights.wd);
                       const bool b_has = b->weighed && !std::isnan(b->weights.wd);
                       // Characters without a WD go last. This also keeps a NaN out of the
                       // comparison below, where it would break the strict ordering that the sort
                       // requires.
                       if (a_has != b_has) return a_has;
                       return a_has && a->weights.wd > b->weights.wd;
                     });
  }
  return rows;
}

std::string kind_name(CharacterKind kind) {
  return kind == CharacterKind::discrete ? "discrete" : "continuous";
}

std::vector<std::size_t> species_by_mean(const WeighedStudy& study, const Comparisons& compared) {
  // The order by mean is used only when it covers every species; otherwise the species keep the
  // order of the study.
  if (compared.by_mean.size() == study.species.size()) return compared.by_mean;
  std::vector<std::size_t> order(study.species.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  return order;
}

bool single_precision_decides(const CharacterWeight& c) {
  return c.weighed && !std::isnan(c.d_in_double);
}

std::string d_in_double_text(const CharacterWeight& c) {
  const std::string in_double = text::fixed_text(c.d_in_double, 4);
  // When both agree to four decimals, the shortest texts show the difference: 0.05004 against
  // 0.05001 gives "0.05004 (0.05001 in single)".
  if (in_double != text::fixed_text(c.d, 4)) return in_double;
  return text::shortest_text(c.d_in_double) + " (" + text::shortest_text(c.d) + " in single)";
}

std::string grade_text(const CharacterWeight& c) {
  return c.weighed && c.grade >= 0 ? grade_name(c.grade) : std::string();
}

std::string grade_name(int grade) {
  std::string name;
  for (const char c : methods::kGrades[grade]) {
    // Shortens each run of blanks to a single one. The index is not checked here, so callers must
    // pass a valid grade; grade_text turns away negative ones.
    if (c != ' ' || name.empty() || name.back() != ' ') name += c;
  }
  return name;
}

}  // namespace taxweight::datafile
