// The survey of a NEXUS text before NCL parses it: the guard against what
// NCL cannot survive, and the mends of the dialects NCL is too strict for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "study/study.h"

namespace taxweight::datafile {

// A block of the file as the survey found it, in the order of the file.
struct SurveyedBlock {
  enum class Kind { taxa, characters, other };
  Kind kind = Kind::other;
  std::string name;   // DATA, CHARACTERS, ASSUMPTIONS, ... in upper case
  std::string title;  // of a DATA or CHARACTERS block's TITLE, if it has one
  // From BEGIN to just past END (or to the end of the text), in the bytes
  // the survey read, and the lines of both.
  std::size_t begin = 0, end = 0;
  std::int64_t line = 0, end_line = 0;
  // A DATA or CHARACTERS block: DATATYPE=CONTINUOUS, at its line; whether it
  // has a MATRIX; and by character, from 0, its CONTINUOUS part of
  // DATATYPE=MIXED (empty when it has none).
  bool continuous = false;
  std::int64_t datatype_line = 0;
  bool has_matrix = false;
  std::vector<bool> continuous_part;
  // Left out of the text NCL reads (blanks for its bytes, its lines kept),
  // with a warning: a character block without a MATRIX, or one that cannot
  // be read, when another block is weighed.
  bool skipped = false;
};

// A block that NCL cannot read and that is not needed for the block
// weighed: the survey leaves it out, with this warning.
struct BlockFault {
  std::size_t block = 0;  // in NexusSurvey::blocks
  Warning warning;
};

// A CHARSET or EXSET of an ASSUMPTIONS or SETS block, as the file writes it.
struct CharacterSet {
  bool exclusion = false;  // EXSET; else CHARSET
  bool star = false;       // EXSET *: the one in force
  std::string name;
  // The CHARACTERS block it is for: its (CHARACTERS = title), or the LINK of
  // its block; empty when it names none.
  std::string block;
  bool vector = false;  // (VECTOR): a 0 or 1 for each character
  std::string words;    // of the set, after "=", up to the semicolon
  std::int64_t line = 0;
};

struct NexusSurvey {
  std::vector<SurveyedBlock> blocks;
  std::vector<CharacterSet> character_sets;  // in the order of the file
  bool default_weight_set = false;           // an ASSUMPTIONS or SETS block has a WTSET *
  // The block weighed, in `blocks`: the first DATA or CHARACTERS block with
  // a MATRIX that is not CONTINUOUS (kNone when there is none).
  std::size_t weighed = std::string_view::npos;
  std::vector<Warning> warnings;  // in the order of the file
  // The text NCL is to read, when it differs from the file's: it has the
  // same lines.
  std::string mended;
  bool was_mended = false;

  std::string_view text_for_ncl(std::string_view text) const {
    return was_mended ? std::string_view(mended) : text;
  }
};

// Walks `text` (after #NEXUS's byte-order mark, if any) with NCL's tokenizer
// as NCL's reader will: BEGIN and END between blocks, one command after
// another inside them. Checks the dimensions each TAXA, DATA and CHARACTERS
// block declares (NCL reserves room for NTAX taxa and NCHAR cells a row as
// soon as it reads them, so a claim the file is too short to hold must stop
// here) and the few constructs NCL cannot survive, and mends the text for
// the dialects NCL is stricter with than the common programs, a warning
// each (nexus_dialects.h). Once a block is found to weigh, a later block the
// survey finds broken is skipped with a warning, and so is a CONTINUOUS one
// before it, and any character block without a MATRIX; the blocks of
// `faults` (found by NCL, from an earlier survey of the same text) are
// skipped with theirs. Throws DataFileError with the line of the fault.
NexusSurvey survey_nexus(std::string_view text, const std::vector<BlockFault>& faults = {});

// The warning for `block`, skipped because it cannot be read: `fault` is
// the message of the survey's or NCL's error.
std::string cannot_be_read(const SurveyedBlock& block, std::string_view fault);

}  // namespace taxweight::datafile
