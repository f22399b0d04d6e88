// The EXSET in force of a NEXUS file.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/exclusions.h"

#include <ncl.h>
#include <nxscharactersblock.h>
#include <nxssetreader.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "readers/nexus/nexus_text.h"
#include "readers/nexus/tokens.h"
#include "study/data_file_error.h"
#include "text/name_text.h"

namespace taxweight::datafile {
namespace {

// The characters (from 0) of `set`, as NCL reads a set of characters of
// `block`; throws NxsException when it cannot.
NxsUnsignedSet characters_of(const NxsCharactersBlock& block, const CharacterSet& set) {
  NxsUnsignedSet characters;
  // The added semicolon gives the words an end, where the VECTOR loop below stops; the blank
  // before it keeps it apart from the last word.
  std::istringstream words(set.words + " ;");
  NxsToken token(words);
  if (set.vector) {
    // A 0 or 1 for each character, the words run together or apart.
    std::string flags;
    for (token.GetNextToken(); !token.Equals(";") && !token.AtEOF(); token.GetNextToken())
      flags += token.GetTokenReference();
    // The length is checked before the loop below indexes `flags` by character, so each index is
    // in range. For 4 characters, "01 10" joins to 0110 and gives characters 1 and 2.
    if (flags.size() != block.GetNChar() || flags.find_first_not_of("01") != std::string::npos) {
      throw NxsException("a VECTOR needs a 0 or a 1 for each of the " +
                         std::to_string(block.GetNChar()) + " characters");
    }
    for (unsigned c = 0; c < block.GetNChar(); ++c) {
      if (flags[c] == '1') characters.insert(c);
    }
    return characters;
  }
  // NCL reads the set from the token's current word, so the first word must be fetched before the
  // call.
  token.GetNextToken();
  NxsSetReader::ReadSetDefinition(token, block, "Character", set.exclusion ? "EXSET" : "CHARSET",
                                  &characters);
  return characters;
}

// How the messages below name an EXSET, with its * when it has one.
std::string named(const CharacterSet& set) {
  return "EXSET " + std::string(set.star ? "* " : "") + quoted_plain(set.name);
}

}  // namespace

// One pass over the survey's sets registers the CHARSETs that apply in `block` and gathers the
// EXSETs; then one EXSET is chosen and read. The early returns leave every character's `excluded`
// as it was.
void mark_excluded(NxsCharactersBlock& block, unsigned blocks, const NexusSurvey& survey,
                   Study& study) {
  const std::string title = block.GetTitle();
  std::vector<const CharacterSet*> exclusions, unlinked;
  for (const CharacterSet& set : survey.character_sets) {
    // A set that names no block applies only when there is one block: with two, it applies to
    // neither. A set that names one is matched by title.
    const bool applies = set.block.empty() ? blocks == 1 : same_keyword(set.block, title);
    if (!applies) {
      // Kept only for the warning below, which is given when no EXSET applies to this block.
      if (set.exclusion && set.block.empty()) unlinked.push_back(&set);
      continue;
    }
    if (set.exclusion) {
      exclusions.push_back(&set);
      continue;
    }
    // A CHARSET that cannot be read is an error only where an EXSET uses it.
    try {
      // Registered in the order of the survey, so that a later set can use this one by name. When
      // reading throws, nothing is registered and the loop goes on.
      block.AddNewIndexSet(set.name, characters_of(block, set));
    } catch (const NxsException&) {
    }
  }
  if (exclusions.empty()) {
    if (!unlinked.empty()) {
      study.warnings.push_back(
          {unlinked.front()->line, named(*unlinked.front()) +
                                       " names no CHARACTERS block, and the file has " +
                                       std::to_string(blocks) +
                                       ": it is not applied; add (CHARACTERS = name) to say "
                                       "which"});
    }
    return;
  }
  // Searched from the back, so the last * wins: of A *, B * and C, it is B.
  const auto starred = std::find_if(exclusions.rbegin(), exclusions.rend(),
                                    [](const CharacterSet* set) { return set->star; });
  const CharacterSet* in_force = starred != exclusions.rend() ? *starred : nullptr;
  if (in_force == nullptr && exclusions.size() > 1) {
    study.warnings.push_back(
        {exclusions.front()->line, "the file has " + std::to_string(exclusions.size()) +
                                       " EXSETs and none is marked * as the one in force: none "
                                       "is applied; write EXSET * for the one to apply"});
    return;
  }
  if (in_force == nullptr) {
    in_force = exclusions.front();
    study.warnings.push_back({in_force->line, named(*in_force) +
                                                  " is not marked *, and it is the file's only "
                                                  "EXSET: it is applied as the one in force"});
  }
  // Read only after the loop, when the CHARSETs it may name are registered in `block`.
  NxsUnsignedSet excluded;
  try {
    excluded = characters_of(block, *in_force);
  } catch (const NxsException& error) {
    throw DataFileError(in_force->line,
                        named(*in_force) + " cannot be read: " + ncl_message(error.msg));
  }
  for (const unsigned c : excluded) {
    // The numbers come from NCL's block, so one past the end of the study's own list is passed
    // over rather than indexed.
    if (c < study.characters.size()) study.characters[c].excluded = true;
  }
  // The warning above was appended after those already in the study, so all are put back in order
  // of line; those of one line keep the order they were added in.
  std::stable_sort(study.warnings.begin(), study.warnings.end(),
                   [](const Warning& a, const Warning& b) { return a.line < b.line; });
}

}  // namespace taxweight::datafile
