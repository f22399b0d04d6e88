// The FORMAT command of a DATA or CHARACTERS block, as the survey reads it
// before NCL: what its matrix may hold, and where the text NCL reads can
// be mended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "readers/nexus/nexus_text.h"
#include "study/study.h"

namespace taxweight::datafile {

class SurveyTokens;

enum class Datatype {
  standard,
  dna,
  rna,
  nucleotide,
  protein,
  restriction,
  continuous,
  mixed,
  other
};

// One part of DATATYPE=MIXED(STANDARD:1-3, DNA:4-6): its datatype, where its
// name stands, and its characters from 0, as ranges first..last.
struct MixedPart {
  Datatype datatype = Datatype::standard;
  std::string name;  // as the file spells it
  std::size_t name_at = 0;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
};

// A word of FORMAT that NCL takes as yes whatever follows it, written
// with =NO (TRANSPOSE=NO): where it stands and what it means.
struct NoFlag {
  std::string keyword;  // upper case
  std::size_t at = 0;
  std::size_t length = 0;  // of KEYWORD=NO
  std::int64_t line = 0;
};

struct FormatCommand {
  std::int64_t line = 0;
  std::size_t end = 0;  // where its semicolon stands, for words added to it
  Datatype datatype = Datatype::standard;
  std::int64_t datatype_line = 0;
  std::vector<MixedPart> parts;  // of DATATYPE=MIXED

  bool symbols_given = false;
  std::string symbols;          // as NCL reads them: the words run together, 0~3 as 0123
  std::string symbols_written;  // as the file writes them
  std::int64_t symbols_line = 0;
  // Where more symbols can go: before the closing quote, or past the last
  // symbol of a list without quotes (then `symbols_from` is its first byte).
  std::size_t symbols_close = std::string::npos;
  bool symbols_quoted = true;
  std::size_t symbols_from = std::string::npos;

  char missing = '?';
  char gap = '\0';
  char matchchar = '\0';
  std::string equate_keys;  // the symbols EQUATE defines
  bool respect_case = false;
  bool interleave = false;
  bool transpose = false;
  bool labels = true;
  bool tokens = false;
  std::vector<NoFlag> no_flags;
};

// Reads FORMAT ... ; from the word after FORMAT to its semicolon, in a block
// of `characters` characters (0 when its DIMENSIONS has not said). Throws
// DataFileError for a byte outside printable ASCII (NCL looks its symbols up
// in a table indexed by the char) and for a DATATYPE=MIXED that NCL's own
// checks would fail on: two datatypes, parts before DIMENSIONS, characters
// named otherwise than by numbers, left out or in two parts.
FormatCommand read_format(SurveyTokens& tokens, std::size_t characters);

// The name of a datatype as FORMAT writes it.
std::string datatype_name(Datatype datatype);

}  // namespace taxweight::datafile
