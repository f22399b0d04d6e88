// The weights files of pars and RAxML, lined up with the PHYLIP matrix.
// Tested in tests/writers/exports_test.cpp, tests/export_programs.sh.
#include <string>

#include "study/data_file_error.h"
#include "writers/exports.h"

namespace taxweight::datafile {

namespace {

// The characters of the matrix; the weights of no character are refused as
// the matrix is.
MatrixColumns weighed_columns(const WeighedStudy& study) {
  MatrixColumns columns = matrix_columns(study);
  if (columns.characters.empty()) {
    throw DataFileError(0,
                        "no character for the weights of a PHYLIP matrix: it holds the "
                        "discrete characters of at most 8 states that the file does not "
                        "eliminate");
  }
  return columns;
}

}  // namespace

std::string phylip_weights(const WeighedStudy& study, const WriteOptions& options) {
  std::string out;
  for (const std::size_t i : weighed_columns(study).characters) {
    const std::int64_t weight = whole_weight(study.characters[i], options);
    // The command line keeps the scale within the symbols (highest_whole_weight).
    if (weight < 0 || weight > kHighestPhylipWeight) {
      throw DataFileError(0, "a weight of " + std::to_string(weight) +
                                 " has no symbol in a PHYLIP weights file (0 to 35)");
    }
    out += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[weight];
  }
  return out + "\n";
}

std::string raxml_weights(const WeighedStudy& study, const WriteOptions& options) {
  std::string out;
  for (const std::size_t i : weighed_columns(study).characters) {
    if (!out.empty()) out += ' ';
    out += std::to_string(whole_weight(study.characters[i], options));
  }
  return out + "\n";
}

}  // namespace taxweight::datafile
