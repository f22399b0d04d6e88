// The exports for the programs that take whole-number weights: PHYLIP's
// pars and RAxML, which read a PHYLIP matrix with a file of weights beside
// it, and TNT, which takes its weights as ccode commands. The WTSET
// (nexus_weights) keeps the real numbers for the NEXUS readers.
//
// Every whole-number weight is the character's WD (or WA) times one scale,
// to the nearest whole number: the same for every program, so that the
// weights of each keep the ratios of the weights of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "weigh/weighed_study.h"
#include "writers/write_options.h"

namespace taxweight::datafile {

// round(W x options.weight_scale), halves away from zero, for W the WD of
// the character (its WA with WeightChoice::wa); a character that is not
// weighed, or whose D is not defined, has the weight 1 of the WTSET, scaled.
std::int64_t whole_weight(const CharacterWeight& character, const WriteOptions& options);

// The highest whole-number weight of a scale: that of a weight of 6, the
// highest WD and WA.
std::int64_t highest_whole_weight(double scale);

// PHYLIP's weights file writes a weight as one symbol, 0 to 9 then A to Z.
constexpr std::int64_t kHighestPhylipWeight = 35;
// pars takes at most 8 states in a character (RAxML 32): the matrix holds
// the characters that both take.
constexpr std::size_t kMostMatrixStates = 8;
// The name field of a PHYLIP matrix as pars reads it.
constexpr std::size_t kPhylipNameWidth = 10;

// The characters of the PHYLIP matrix, in the order of the study: the
// discrete ones with a column of at most kMostMatrixStates states that the
// file does not eliminate. The weights files are lined up with them.
struct MatrixColumns {
  std::vector<std::size_t> characters;  // indices into WeighedStudy::characters
  // The others, each NUMBER "NAME" (why), with its number in the study from 1
  // and its name as messages quote it.
  std::vector<std::string> left_out;
};
MatrixColumns matrix_columns(const WeighedStudy& study);

// The names of the species in the name field of the matrix, in the order of
// the study. Every character other than an ASCII letter, digit, '.', '-' or
// '_' becomes '_' (pars and RAxML refuse blanks, brackets, colons, commas
// and semicolons in names, and count bytes, not characters), and the name is
// cut to its first 10 characters. Names that were already such keep
// themselves; another name that comes out the same as an earlier one ends
// instead in its number in the study ("Melipona12" for the twelfth
// species), or, if that is taken too, in a higher one.
std::vector<std::string> phylip_taxon_names(const std::vector<std::string>& species);

// The matrix as pars and RAxML read it: a line "SPECIES CHARACTERS", then a
// line a species, its name in the 10-character field, a blank, and a symbol
// a character: its states numbered 0, 1, 2, ... in the order of the study,
// "?" for a species with none (missing data and gaps, and the polymorphic
// and uncertain cells that neither program can read). Throws DataFileError
// when no character is left.
std::string phylip_matrix(const WeighedStudy& study, const WriteOptions& options);

// The key of the matrix's names: a header line "phylip<TAB>species", then a
// line a species with its name in the matrix and in the study (shown safely,
// one line each: text/name_text.h).
std::string phylip_name_key(const WeighedStudy& study, const WriteOptions& options);

// pars's weights file: one symbol a character of the matrix, 0 to 9 then A
// to Z for 0 to 35, on one line.
std::string phylip_weights(const WeighedStudy& study, const WriteOptions& options);

// RAxML's weights file (-a): one whole number a character of the matrix,
// separated by blanks, on one line.
std::string raxml_weights(const WeighedStudy& study, const WriteOptions& options);

// A TNT script: a "ccode /WEIGHT CHARACTER ...;" for each weight, the
// characters numbered from 0 in the order of the study, as TNT numbers those
// of the matrix it has read; "ccode ] CHARACTER ...;" for the characters
// that the file eliminates; the continuous characters left out, named by a
// quote; and "proc/;".
std::string tnt_script(const WeighedStudy& study, const WriteOptions& options);

// What standard error says of an export: the characters that the PHYLIP
// matrix and its weights leave out, the names the matrix changes, the cells
// it writes as missing. Empty for the other formats.
std::vector<std::string> export_warnings(OutputFormat format, const WeighedStudy& study,
                                         const WriteOptions& options);

}  // namespace taxweight::datafile
