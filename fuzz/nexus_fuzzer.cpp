// Fuzzes the NEXUS reader on arbitrary bytes.
//
// Properties: read_nexus either throws DataFileError, with a message of one
// line, or returns a study whose vectors agree: every discrete character has
// one cell a species, each of them a state it lists or one of the codes of
// a cell without a state, and no state is listed that no species has; a
// CONTINUOUS character of DATATYPE=MIXED is unreadable, with no states and
// no measurements; the warnings are lines of one line each, in the order of
// the file, and every message and warning is valid UTF-8. Where the survey
// mends the text NCL reads, the mended text has the lines of the input. Anything else (another
// exception, a crash, a leak, a hang, NCL's exit on a failed check of its own) is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "readers/nexus/nexus_reader.h"
#include "readers/nexus/survey.h"
#include "study/data_file_error.h"
#include "text/utf8.h"

namespace {

using taxweight::datafile::Character;
using taxweight::datafile::CharacterKind;
using taxweight::datafile::DataFileError;
using taxweight::datafile::DiscreteData;
using taxweight::datafile::Study;
using taxweight::datafile::Warning;

void check(bool property) {
  if (!property) std::abort();
}

// One line of valid UTF-8.
bool one_line(std::string_view text) {
  return text.find('\n') == std::string_view::npos && taxweight::text::valid_utf8(text);
}

void check_discrete(const Character& character, std::size_t species) {
  const DiscreteData& data = character.discrete;
  check(character.unreadable.empty());
  check(data.state_of.size() == species);
  std::vector<bool> seen(data.states.size(), false);
  for (const std::int32_t state : data.state_of) {
    if (!DiscreteData::coded(state)) {
      check(state == DiscreteData::kMissing || state == DiscreteData::kGap ||
            state == DiscreteData::kPolymorphic || state == DiscreteData::kUncertain);
      continue;
    }
    check(static_cast<std::size_t>(state) < data.states.size());
    seen[static_cast<std::size_t>(state)] = true;
  }
  for (const bool observed : seen) check(observed);
}

void check_study(const Study& study) {
  check(!study.species.empty() && !study.characters.empty());
  for (const Character& character : study.characters) {
    check(!character.name.empty());
    if (character.kind == CharacterKind::discrete) {
      check_discrete(character, study.species.size());
    } else {
      check(!character.unreadable.empty() && character.discrete.states.empty());
      check(character.continuous.values.empty() &&
            character.continuous.start == std::vector<std::size_t>(study.species.size() + 1, 0));
    }
  }
  for (const Warning& warning : study.warnings) check(warning.line >= 1 && one_line(warning.text));
  check(std::is_sorted(study.warnings.begin(), study.warnings.end(),
                       [](const Warning& a, const Warning& b) { return a.line < b.line; }));
}

// The mends add and remove no line end.
void check_survey(std::string_view bytes) {
  try {
    const taxweight::datafile::NexusSurvey survey = taxweight::datafile::survey_nexus(bytes);
    const std::string_view read = survey.text_for_ncl(bytes);
    check(std::count(read.begin(), read.end(), '\n') ==
          std::count(bytes.begin(), bytes.end(), '\n'));
  } catch (const DataFileError& error) {
    check(one_line(error.what()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    check_study(taxweight::datafile::read_nexus(bytes));
  } catch (const DataFileError& error) {
    check(one_line(error.what()));
  }
  check_survey(bytes);
  return 0;
}
