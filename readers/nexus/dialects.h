// The dialects of published NEXUS matrices that NCL is stricter with than
// the common programs, and the mends of the text NCL reads that let it read
// them: each adds one warning. What cannot be mended is an error that says
// how to mend it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "readers/nexus/format.h"
#include "readers/nexus/nexus_text.h"
#include "study/study.h"

namespace taxweight::datafile {

// The symbols the discrete cells of a matrix hold, each with the place of
// the first cell that holds it, in the whole matrix and in the first taxon's
// row; and the first "U" of a DNA cell.
class SymbolUse {
 public:
  SymbolUse() {
    first_.fill(std::string_view::npos);
    first_in_first_row_.fill(std::string_view::npos);
  }
  void note(char symbol, std::size_t at, bool first_row) {
    keep(first_[static_cast<unsigned char>(symbol)], at);
    if (first_row) keep(first_in_first_row_[static_cast<unsigned char>(symbol)], at);
  }
  void note_uracil(std::size_t at) { keep(first_uracil_, at); }
  // npos when no cell holds `symbol`.
  std::size_t first(char symbol) const { return first_[static_cast<unsigned char>(symbol)]; }
  std::size_t first_in_first_row(char symbol) const {
    return first_in_first_row_[static_cast<unsigned char>(symbol)];
  }
  std::size_t first_uracil() const { return first_uracil_; }

 private:
  static void keep(std::size_t& first, std::size_t at) {
    if (first == std::string_view::npos) first = at;
  }
  std::array<std::size_t, 256> first_;
  std::array<std::size_t, 256> first_in_first_row_;
  std::size_t first_uracil_ = std::string_view::npos;
};

// Cells of a matrix that NCL is to read otherwise: a symbol of the file's
// that becomes the one FORMAT declares ('\0' leaves it), the cells of the
// CONTINUOUS parts of DATATYPE=MIXED, which become missing, and the U of
// DNA cells, which becomes T.
struct CellMends {
  char dash_to = '\0';
  char dot_to = '\0';
  char query_to = '\0';
  bool blank_continuous = false;
  bool uracil_to_thymine = false;
  bool any() const {
    return dash_to || dot_to || query_to || blank_continuous || uracil_to_thymine;
  }
};

struct BlockMends {
  std::vector<TextEdit> edits;
  CellMends cells;
};

// The mends of one character block: of its FORMAT (`format`, null when the
// block has none, which makes a new one go before MATRIX at `matrix_at`) and,
// when `use` is not null, of what its matrix holds. Adds a warning for each
// mend to `warnings`; throws DataFileError, at the line of the first cell
// concerned, for a state that cannot be read.
// `lines` are those of `text`.
BlockMends mend_block(std::string_view text, const LineIndex& lines, const FormatCommand* format,
                      std::size_t matrix_at, const SymbolUse* use, std::vector<Warning>& warnings);

}  // namespace taxweight::datafile
