// The survey of a NEXUS text before NCL parses it: the guard against what
// NCL cannot survive, and the mends of the dialects NCL is too strict for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "study/study.h"

namespace taxweight::datafile {

struct NexusSurvey {
  std::int64_t first_block_line = 0;       // the BEGIN of the first DATA or CHARACTERS block
  std::int64_t first_continuous_line = 0;  // its DATATYPE=CONTINUOUS, if it has one
  // By character of the first block, from 0: in a CONTINUOUS part of
  // DATATYPE=MIXED (empty when it has none).
  std::vector<bool> first_block_continuous;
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
// each (nexus_dialects.h). Throws DataFileError with the line of the fault.
NexusSurvey survey_nexus(std::string_view text);

}  // namespace taxweight::datafile
