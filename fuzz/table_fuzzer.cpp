// Fuzzes the table reader on arbitrary bytes.
//
// The first byte chooses the kind option (none, discrete, continuous) and
// the columns (the first the species, the second the species, the second
// skipped, the third alone); the rest is the table. Properties: the reader
// returns a consistent study or throws DataFileError with a line, never
// anything else; the same bytes give the same outcome in blocks of 1 MiB, 1
// and 3 bytes, through libcsv alone (no line split directly), and split in
// pieces of a few bytes on three threads; and read from a pipe, which cannot
// be read twice, they give it too, except for the characters that needed a
// second reading, which are then unreadable, and a table whose header's
// taxon column the first column's values overrule, which is then refused.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "readers/table/cells.h"
#include "readers/table/scan.h"
#include "study/data_file_error.h"
#include "tests/readers/table_inputs.h"

namespace {

using taxweight::datafile::Character;
using taxweight::datafile::CharacterKind;
using taxweight::datafile::DataFileError;
using taxweight::datafile::DiscreteData;
using taxweight::datafile::Study;
using taxweight::datafile::TableOptions;

void check(bool property) {
  if (!property) std::abort();
}

struct Outcome {
  bool failed = false;
  std::int64_t line = 0;
  std::string message;
  Study study;
};

using taxweight::datafile::table::ScanTuning;

ScanTuning in_blocks(std::size_t block) {
  ScanTuning tuning;
  tuning.block_bytes = block;
  return tuning;
}

Outcome read(std::string_view table, bool rewindable, const TableOptions& options,
             const ScanTuning& tuning) {
  Outcome outcome;
  try {
    taxweight::test_support::TableBytes bytes(table, rewindable);
    taxweight::datafile::DataInput& input = bytes.input;
    outcome.study = taxweight::datafile::table::read_table_tuned(input, options, tuning);
  } catch (const DataFileError& error) {
    outcome.failed = true;
    outcome.line = error.line();
    outcome.message = error.what();
  }
  return outcome;
}

bool same(const Outcome& a, const Outcome& b) {
  return a.failed == b.failed && a.line == b.line && a.message == b.message &&
         taxweight::test_support::same_study(a.study, b.study) &&
         taxweight::test_support::same_warnings(a.study, b.study);
}

void check_discrete(const DiscreteData& data, std::size_t species) {
  check(data.state_of.size() == species);
  std::set<std::string> states(data.states.begin(), data.states.end());
  check(states.size() == data.states.size());
  std::vector<bool> used(data.states.size());
  for (const std::int32_t s : data.state_of) {
    check(s == DiscreteData::kMissing || s == DiscreteData::kDisagree ||
          (s >= 0 && static_cast<std::size_t>(s) < data.states.size()));
    if (s >= 0) used[static_cast<std::size_t>(s)] = true;
  }
  for (std::size_t i = 0; i < used.size(); ++i) {
    check(used[i]);  // only states of the species weighed
    check(!taxweight::datafile::table::is_missing(data.states[i]));
    check(taxweight::datafile::table::trim_blanks(data.states[i]) == data.states[i]);
  }
}

void check_consistent(const Study& study) {
  const std::set<std::string> names(study.species.begin(), study.species.end());
  check(!study.species.empty() && names.size() == study.species.size());
  for (const std::string& name : study.species) {
    check(!name.empty() && taxweight::datafile::table::trim_blanks(name) == name);
  }
  check(!study.characters.empty());
  for (const Character& character : study.characters) {
    check(!character.name.empty());
    if (!character.unreadable.empty()) {
      check(character.kind == CharacterKind::discrete);  // a record without data
      continue;
    }
    if (character.kind == CharacterKind::discrete) {
      check_discrete(character.discrete, study.species.size());
      continue;
    }
    const auto& data = character.continuous;
    check(data.start.size() == study.species.size() + 1 && data.start.front() == 0);
    for (std::size_t s = 0; s < study.species.size(); ++s)
      check(data.start[s] <= data.start[s + 1]);
    check(data.start.back() == data.values.size());
    for (const float value : data.values) check(std::isfinite(value));
  }
  for (std::size_t i = 0; i < study.warnings.size(); ++i) {
    check(study.warnings[i].line >= 1 && !study.warnings[i].text.empty());
    check(i == 0 || study.warnings[i - 1].line <= study.warnings[i].line);
  }
}

// The pipe's reading against the file's: equal, but for characters that
// the file read a second time and the pipe could not.
void check_piped(const Outcome& piped, const Outcome& file) {
  if (piped.failed && !file.failed &&
      piped.message.find("cannot be read again to take the first column as the species") !=
          std::string::npos) {
    return;  // the file was read again with the first column as the species
  }
  if (piped.failed || file.failed) {
    check(same(piped, file));
    return;
  }
  check(piped.study.species == file.study.species);
  check(taxweight::test_support::same_warnings(piped.study, file.study));
  check(piped.study.characters.size() == file.study.characters.size());
  for (std::size_t c = 0; c < file.study.characters.size(); ++c) {
    const Character& p = piped.study.characters[c];
    const Character& f = file.study.characters[c];
    if (p.unreadable != f.unreadable) {
      check(f.kind == CharacterKind::discrete && f.unreadable.empty() &&
            p.kind == CharacterKind::discrete);
      check(p.name == f.name && p.unreadable.ends_with("give the table as a file"));
    } else {
      check(taxweight::test_support::same_character(p, f));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TableOptions options;
  if (data[0] % 3 == 1) options.forced_kind = CharacterKind::discrete;
  if (data[0] % 3 == 2) options.forced_kind = CharacterKind::continuous;
  switch (data[0] / 3 % 4) {
    case 1: options.species_column = "2"; break;
    case 2: options.skip = {"2"}; break;
    case 3: options.only = {"3"}; break;
    default: break;
  }
  const std::string_view table(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Outcome whole =
      read(table, true, options, in_blocks(taxweight::datafile::table::kReadBytes));
  if (whole.failed) {
    check(whole.line >= 1 && !whole.message.empty());
  } else {
    check_consistent(whole.study);
  }
  check(same(read(table, true, options, in_blocks(1)), whole));
  check(same(read(table, true, options, in_blocks(3)), whole));
  ScanTuning by_libcsv;
  by_libcsv.split_directly = false;
  check(same(read(table, true, options, by_libcsv), whole));
  ScanTuning threads;
  threads.jobs = 3;
  threads.piece_bytes = 5;
  check(same(read(table, true, options, threads), whole));
  ScanTuning plain_names;  // every row's species sought in the index, its spelling as it comes
  plain_names.name_shortcuts = false;
  plain_names.piece_bytes = 7;
  check(same(read(table, true, options, plain_names), whole));
  check_piped(read(table, false, options, in_blocks(5)), whole);
  return 0;
}
