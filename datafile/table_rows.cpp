// The rows of the table of weights and the texts of their cells.
#include "datafile/table_rows.h"

#include <algorithm>
#include <cmath>

namespace taxweight::datafile {

// Lists a study's characters in the wanted order and turns single facts about each into cell text,
// empty where there is no value. The pointers lead into `study.characters`, so the study must
// outlive them unchanged.
std::vector<const CharacterWeight*> rows_in_order(const WeighedStudy& study, RowOrder order) {
  std::vector<const CharacterWeight*> rows;
  for (const CharacterWeight& c : study.characters) rows.push_back(&c);
  if (order == RowOrder::weight) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CharacterWeight* a, const CharacterWeight* b) {
                       // NaN compares false with everything, which would break the ordering the
                       // sort requires, so it ranks with the unweighed rows, after all the others.
                       // Equal weights keep the study's order.
                       const bool a_has = a->weighed && !std::isnan(a->weights.wd);
                       const bool b_has = b->weighed && !std::isnan(b->weights.wd);
                       if (a_has != b_has) return a_has;
                       return a_has && a->weights.wd > b->weights.wd;
                     });
  }
  return rows;
}

std::string kind_name(CharacterKind kind) {
  return kind == CharacterKind::discrete ? "discrete" : "continuous";
}

std::string design_count(const CharacterWeight& c) {
  // Zero is a real count and prints as "0".
  const std::int32_t count = c.kind == CharacterKind::continuous ? c.specimens : c.states;
  return count < 0 ? std::string() : std::to_string(count);
}

std::string grade_text(const CharacterWeight& c) {
  return c.weighed && c.grade >= 0 ? std::string(methods::kGrades[c.grade]) : std::string();
}

}  // namespace taxweight::datafile
