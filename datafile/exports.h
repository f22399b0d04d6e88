// The table of weights in its four forms, and the dialogue's answers for the
// same data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/study.h"
#include "datafile/weigh.h"

namespace taxweight::datafile {

enum class RowOrder { file, weight };  // weight: by WD, highest first
enum class WeightChoice { wd, wa };

// The characters of `study` in `order`.
std::vector<const CharacterWeight*> rows_in_order(const WeighedStudy& study, RowOrder order);

// An aligned table for the reader: character, kind, species, states or
// specimens per species, q, D, grade, WD, WA, note. D has 4 decimals, WD and
// WA 2, by the fixed-point rule of the dialogue's report. With `pairs`, then
// for each weighed continuous character: each species' mean and letters, and
// the pairs that differ.
std::string text_table(const WeighedStudy& study, RowOrder order, bool pairs = false);

// RFC 4180 CSV with the header
// character,kind,species,states,specimens,q,D,grade,WD,WA,note, one row per
// character in file order; numbers as the shortest text that reads back to
// the same float.
std::string csv_table(const WeighedStudy& study);

// The records of the CSV table as a JSON array of objects. With `pairs`, a
// weighed continuous character's record also holds its LSD, each species'
// mean and letters, and the pairs that differ.
std::string json_table(const WeighedStudy& study, bool pairs = false);

// A NEXUS ASSUMPTIONS block with a WTSET of the weights, to append to the
// matrix; characters not weighed get weight 1, with a comment saying why.
std::string nexus_weights(const WeighedStudy& study, WeightChoice choice, std::string_view source);

// The answers of a dialogue run that weighs the same characters, one answer
// a line, and the characters it leaves out with the reason.
struct DialogueAnswers {
  std::string text;
  std::vector<std::string> left_out;  // "name (reason)"
};

// One mode per run: `kind` when given, else the kind of the first character.
// Holds the weighed characters of that kind that every species has data for,
// in a group the dialogue can hold (100 species, 999 specimens).
DialogueAnswers dialogue_answers(const Study& study, const WeighedStudy& weighed,
                                 std::optional<CharacterKind> kind);

}  // namespace taxweight::datafile
