// What the exports for whole-number weights share: the weights, the
// characters of the PHYLIP matrix, and what standard error says of them.
// Tested in tests/writers/exports_test.cpp.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "text/name_text.h"
#include "writers/exports.h"

namespace taxweight::datafile {

namespace {

// A list of at most five entries, then how many more: "a, b, c, d, e and 3 more".
std::string first_five(const std::vector<std::string>& entries) {
  std::string text;
  const std::size_t shown = std::min<std::size_t>(entries.size(), 5);
  for (std::size_t i = 0; i < shown; ++i) text += (i == 0 ? "" : ", ") + entries[i];
  // Exactly five entries get no tail, eight end in "and 3 more", and an empty list gives an empty
  // text.
  if (entries.size() > shown) text += " and " + std::to_string(entries.size() - shown) + " more";
  return text;
}

// Why the matrix leaves out a character, or empty when it holds it.
std::string why_left_out(const CharacterWeight& c) {
  // The first test that holds gives the reason, so a continuous character that the file also
  // eliminates is reported as continuous.
  if (c.kind == CharacterKind::continuous) return "continuous: no discrete states";
  if (c.eliminated) return "eliminated by the file";
  if (c.column.empty()) {
    // An empty column has two causes, told apart by the count of states: 12 states are reported as
    // too many for pars, a count of 8 or fewer as no states read.
    return c.states > static_cast<std::int32_t>(kMostMatrixStates)
               ? std::to_string(c.states) + " states, pars takes at most " +
                     std::to_string(kMostMatrixStates)
               : std::string("no states read");
  }
  if (c.column.states.size() > kMostMatrixStates) {
    return std::to_string(c.column.states.size()) + " states, pars takes at most " +
           std::to_string(kMostMatrixStates);
  }
  // matrix_columns takes the empty text as the sign to keep the character, so every new reason to
  // leave one out must return some text.
  return {};
}

// Polymorphic, uncertain and disagreeing cells of the matrix: written "?".
std::size_t cells_of_several_states(const WeighedStudy& study, const MatrixColumns& columns) {
  std::size_t count = 0;
  for (const std::size_t i : columns.characters) {
    // Each cell adds 0 or 1, whichever of the three codes it holds. Only characters kept in the
    // matrix are visited, as the cells of the others are not written.
    for (const std::int8_t cell : study.characters[i].column.cells) {
      count += cell == DiscreteData::kPolymorphic || cell == DiscreteData::kUncertain ||
               cell == DiscreteData::kDisagree;
    }
  }
  return count;
}

}  // namespace

std::int64_t whole_weight(const CharacterWeight& character, const WriteOptions& options) {
  const float weight =
      options.weights == WeightChoice::wd ? character.weights.wd : character.weights.wa;
  // The fallback to 1 comes before the scaling, so at scale 10 an unweighed character gets 10,
  // beside 25 for a weight of 2.5. It also keeps a NaN from llround, whose result for one is
  // unspecified.
  const double real = character.weighed && !std::isnan(weight) ? weight : 1.0;
  return std::llround(real * options.weight_scale);
}

// It rounds as whole_weight does, so the two agree for a weight of 6. Scale 5 gives 30, which fits
// kHighestPhylipWeight; scale 6 gives 36, which does not.
std::int64_t highest_whole_weight(double scale) { return std::llround(6.0 * scale); }

// Each character lands in exactly one of the two lists, both in the order of the study.
// `characters` holds indices from 0, whereas the text in `left_out` counts from 1: index 2 is
// shown as 3.
MatrixColumns matrix_columns(const WeighedStudy& study) {
  MatrixColumns columns;
  for (std::size_t i = 0; i < study.characters.size(); ++i) {
    const CharacterWeight& c = study.characters[i];
    const std::string why = why_left_out(c);
    if (why.empty()) {
      columns.characters.push_back(i);
    } else {
      columns.left_out.push_back(std::to_string(i + 1) + " " + text::quoted_text(c.name) + " (" +
                                 why + ")");
    }
  }
  return columns;
}

std::vector<std::string> export_warnings(OutputFormat format, const WeighedStudy& study,
                                         const WriteOptions&) {
  std::vector<std::string> warnings;
  const bool matrix = format == OutputFormat::phylip;
  // The weights files are lined up with the matrix, so they share its warning about characters
  // left out; the warnings on names and cells further down are for the matrix alone.
  if (!matrix && format != OutputFormat::phylip_weights && format != OutputFormat::raxml_weights) {
    return warnings;
  }
  const MatrixColumns columns = matrix_columns(study);
  if (!columns.left_out.empty()) {
    warnings.push_back("the PHYLIP matrix and its weights leave out " +
                       std::to_string(columns.left_out.size()) + " of " +
                       std::to_string(study.characters.size()) +
                       " characters: " + first_five(columns.left_out));
  }
  // With no character kept there is no matrix to write, so its names and cells need no warning.
  if (!matrix || columns.characters.empty()) return warnings;
  const std::vector<std::string> names = phylip_taxon_names(study.species);
  std::vector<std::string> changed;
  for (std::size_t j = 0; j < names.size(); ++j) {
    // A blank written '_' is the usual way of trees, and needs no key.
    std::string underscored = study.species[j];
    // Comparing with the underscored form keeps quiet about a plain swap: "Apis alba" written as
    // "Apis_alba" is not listed, but "Melipona bicolor", longer than 10 characters, is.
    std::replace(underscored.begin(), underscored.end(), ' ', '_');
    if (names[j] != underscored)
      changed.push_back(text::quoted_text(study.species[j]) + " as " + names[j]);
  }
  if (!changed.empty()) {
    // The number counts every changed name, even though first_five spells out no more than five of
    // them.
    warnings.push_back(std::to_string(changed.size()) +
                       " names changed to fit PHYLIP's name field of 10 characters (" +
                       first_five(changed) + "): --format phylip-names writes the key");
  }
  // Counting over the same `columns` that gave the first warning keeps characters already reported
  // as left out from being reported again for their cells.
  if (const std::size_t several = cells_of_several_states(study, columns); several > 0) {
    warnings.push_back(std::to_string(several) +
                       " polymorphic, uncertain or disagreeing cells written as ? (missing): "
                       "neither pars nor RAxML reads several states in one cell");
  }
  return warnings;
}

}  // namespace taxweight::datafile
