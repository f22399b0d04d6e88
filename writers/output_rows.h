// What the writers of the table share: the rows in order and the texts of
// their cells.
#pragma once

#include <string>
#include <vector>

#include "weigh/weighed_study.h"
#include "writers/write_options.h"

namespace taxweight::datafile {

// The characters of `study` in `order`: by WD, highest first, characters
// without a WD (not weighed, NaN) last in file order.
std::vector<const CharacterWeight*> rows_in_order(const WeighedStudy& study, RowOrder order);

std::string kind_name(CharacterKind kind);  // "discrete", "continuous"

// The species of a measured character as its letters run: by mean, highest
// first (Comparisons::by_mean), or in the order of the study when the record
// has no such order.
std::vector<std::size_t> species_by_mean(const WeighedStudy& study, const Comparisons& compared);

// Whether single precision decides the D of a weighed character: the same
// analysis in double precision gives another (CharacterWeight::d_in_double).
// The text table marks such a D with "*", the picture its bar, and the JSON
// says so.
bool single_precision_decides(const CharacterWeight& c);

// The D of double precision of such a character, with four decimals, or with
// more when four do not tell it from the D of the method: "5.0000",
// "3.3333335 (3.3333333 in single)".
std::string d_in_double_text(const CharacterWeight& c);

// The grade of a weighed character, or empty.
std::string grade_text(const CharacterWeight& c);

// Entry `grade` (0 to 4) of the method's grade table as the data-file road
// writes it in every format: one blank between words ("Moderate character";
// the dialogue's screens keep the table's two).
std::string grade_name(int grade);

}  // namespace taxweight::datafile
