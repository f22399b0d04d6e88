// The cells of a MATRIX command, found in its bytes as NCL will read them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace taxweight::datafile {

// How a MATRIX is laid out, as its block's DIMENSIONS and FORMAT say.
struct MatrixLayout {
  std::size_t characters = 0;  // NCHAR
  bool labels = true;          // each row opens with its taxon's name
  bool interleave = false;     // in pages, each line a part of one row
  // By character, from 0: a CONTINUOUS part of DATATYPE=MIXED, whose cells are
  // numbers; empty when there is none.
  std::vector<bool> continuous;
  // In DNA (or NUCLEOTIDE): the whole block, or by character, from 0, the
  // DNA parts of DATATYPE=MIXED (empty when there is none).
  bool all_dna = false;
  std::vector<bool> dna;
  char missing = '?';
  char gap = '\0';
  // A name that is not quoted runs to the next blank, punctuation and all,
  // as the common programs read it (names.h), rather than to NCL's next
  // punctuation mark.
  bool names_to_blank = false;
};

// One cell: a symbol, a ( ) or { } set of them, or a number.
struct MatrixCell {
  std::size_t at = 0;
  std::size_t length = 0;
  std::size_t character = 0;  // from 0
  std::size_t row = 0;        // from 0, rows in the order their taxa first come
};

class CellVisitor {
 public:
  virtual ~CellVisitor() = default;
  virtual void cell(const MatrixCell& cell) = 0;
  // The name that opens a row (or a line of a page), not quoted.
  virtual void name(std::size_t /*at*/, std::size_t /*length*/) {}
};

// Shows `visitor` each cell of the MATRIX whose text runs from `from` (past
// the word MATRIX) to `to` (its semicolon), in the order of the file.
// Returns npos when every row had its name and its cells as `layout` says,
// or else where the scan lost them: there the survey stops judging the
// matrix and leaves it to NCL. Transposed matrices and those of TOKENS are
// not scanned.
std::size_t scan_matrix(std::string_view text, std::size_t from, std::size_t to,
                        const MatrixLayout& layout, CellVisitor& visitor);

// The length of the number (or the missing or gap symbol) that a cell of a
// CONTINUOUS character at `at` holds, or 0 when there is none.
std::size_t continuous_cell_length(std::string_view text, std::size_t at, std::size_t to,
                                   char missing, char gap);

}  // namespace taxweight::datafile
