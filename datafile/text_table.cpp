// The table of weights as aligned text, with the species means, letters and
// differing pairs of each measured character on request.
#include <algorithm>
#include <string>
#include <vector>

#include "datafile/number_text.h"
#include "datafile/table_rows.h"
#include "datafile/utf8.h"
#include "datafile/writers.h"
#include "methods/letter_groups.h"

namespace taxweight::datafile {

namespace {

// Lays a weighed study out as plain text: one row per character under a header, then, on request,
// a section for each character that carries comparisons. Cells are first built as finished
// strings, blank where there is no value, and only then measured and padded, because a column's
// width is known only once all its rows exist. The same padding routine serves the main table and
// the small species tables. Widths come from character_count, not from the byte length, so names
// beyond ASCII do not shift the columns.
std::size_t display_width(std::string_view text) { return character_count(text); }

// Cells padded to the widest of their column, two blanks apart, no blank at
// the end of a line.
std::string aligned(const std::vector<std::vector<std::string>>& cells,
                    const std::vector<bool>& right_aligned) {
  // The flags fix the number of columns: a row may be shorter, but a longer one would index past
  // both vectors.
  std::vector<std::size_t> widths(right_aligned.size(), 0);
  for (const auto& row : cells) {
    for (std::size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], display_width(row[i]));
  }
  std::string out;
  for (const auto& row : cells) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      // The subtraction is unsigned but cannot wrap, since widths[i] is the maximum over these
      // same cells.
      const std::string pad(widths[i] - display_width(row[i]), ' ');
      line += right_aligned[i] ? pad + row[i] : row[i] + pad;
    }
    // For a line of blanks only, npos + 1 is 0 and the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  return out;
}

std::vector<std::string> weight_row(const CharacterWeight& c) {
  const bool continuous = c.kind == CharacterKind::continuous;
  // The order must match the header and the alignment flags in text_table.
  return {c.name,
          kind_name(c.kind),
          std::to_string(c.species),
          design_count(c),
          continuous && c.weighed ? shortest_text(c.q) : "",
          c.weighed ? fixed_text(c.d, 4) : "",
          grade_text(c),
          c.weighed ? fixed_text(c.weights.wd, 2) : "",
          c.weighed ? fixed_text(c.weights.wa, 2) : "",
          joined_notes(c)};
}

// The species of a measured character, with their means and letters, and the
// pairs that differ.
std::string pair_section(const WeighedStudy& study, const CharacterWeight& c) {
  // Dereferenced without a test: the caller checks that the comparisons are there.
  const Comparisons& compared = *c.comparisons;
  std::string out = "\n" + c.name + ": the least significant difference of the Tukey test is " +
                    shortest_text(c.lsd) + "\n";
  std::vector<std::vector<std::string>> cells = {{"species", "mean", "letters"}};
  // Rows follow the study's species, not the means. Letters may be missing as a whole, which
  // leaves the column blank while the differing pairs are still listed.
  for (std::size_t j = 0; j < study.species.size(); ++j) {
    cells.push_back({study.species[j], shortest_text(c.means[j]),
                     compared.letters.empty() ? "" : methods::letters_text(compared.letters[j])});
  }
  const std::string table = aligned(cells, {false, true, false});
  for (std::size_t at = 0; at < table.size();) {  // each line indented by two blanks
    // Each line from aligned ends in a newline, so find succeeds; without one, npos + 1 would be 0
    // and the loop would start over.
    const std::size_t end = table.find('\n', at) + 1;
    out += "  " + table.substr(at, end - at);
    at = end;
  }
  out += "  pairs that differ:";
  if (compared.differing.empty()) out += " none";
  for (std::size_t p = 0; p < compared.differing.size(); ++p) {
    // A pair holds positions in study.species, not names.
    const auto [a, b] = compared.differing[p];
    out += (p == 0 ? " " : ", ") + study.species[a] + "/" + study.species[b];
  }
  return out + "\n";
}

}  // namespace

std::string text_table(const WeighedStudy& study, const WriteOptions& options) {
  std::vector<std::vector<std::string>> cells = {
      {"character", "kind", "species", "states/specimens", "q", "D", "grade", "WD", "WA", "note"}};
  const std::vector<const CharacterWeight*> rows = rows_in_order(study, options.order);
  for (const CharacterWeight* c : rows) cells.push_back(weight_row(*c));
  std::string out =
      aligned(cells, {false, false, true, true, true, true, false, true, true, false});
  if (options.pairs) {
    // The same row list as above, so the sections follow the order of the table.
    for (const CharacterWeight* c : rows) {
      if (c->comparisons) out += pair_section(study, *c);
    }
  }
  return out;
}

}  // namespace taxweight::datafile
