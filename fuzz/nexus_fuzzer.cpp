// Fuzzes the NEXUS reader on arbitrary bytes.
//
// Property: read_nexus either throws DataFileError, with a message of one
// line, or returns a study whose vectors agree: every character has one
// state a species, each of them left out or an index into its states, and
// no state is listed that no species has. Anything else (another exception,
// a crash, a leak, a hang) is a finding, and so is a failed internal check
// of NCL's: the reader turns it into an error where NCL is a shared library,
// but a statically linked NCL still ends the program on it, so every input
// that reaches one must be refused before NCL sees it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/data_file_error.h"
#include "datafile/nexus_reader.h"

namespace {

using taxweight::datafile::Character;
using taxweight::datafile::DataFileError;
using taxweight::datafile::DiscreteData;
using taxweight::datafile::Study;

void check(bool property) {
  if (!property) std::abort();
}

void check_character(const Character& character, std::size_t species) {
  const DiscreteData& data = character.discrete;
  check(!character.name.empty());
  check(data.state_of.size() == species);
  std::vector<bool> seen(data.states.size(), false);
  for (const std::int32_t state : data.state_of) {
    if (!DiscreteData::coded(state)) continue;
    check(state >= 0 && static_cast<std::size_t>(state) < data.states.size());
    seen[static_cast<std::size_t>(state)] = true;
  }
  for (const bool observed : seen) check(observed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const Study study = taxweight::datafile::read_nexus(bytes);
    check(!study.species.empty() && !study.characters.empty());
    for (const Character& character : study.characters)
      check_character(character, study.species.size());
  } catch (const DataFileError& error) {
    const std::string_view message = error.what();
    check(message.find('\n') == std::string_view::npos);
    check(message.find("NCL's internal check failed") == std::string_view::npos);
  }
  return 0;
}
