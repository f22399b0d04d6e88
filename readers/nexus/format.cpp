// The FORMAT command of a DATA or CHARACTERS block, as the survey reads it.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/format.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

#include "readers/nexus/tokens.h"
#include "study/data_file_error.h"

namespace taxweight::datafile {
namespace {

// A row of the table that is searched both ways: by name in datatype_of, by value in
// datatype_name.
struct NamedDatatype {
  std::string_view name;
  Datatype datatype;
};
// Datatype::other has no row: it is what datatype_of gives for a word not found here, and
// datatype_name writes it as OTHER.
constexpr std::array<NamedDatatype, 8> kDatatypes = {{{"STANDARD", Datatype::standard},
                                                      {"DNA", Datatype::dna},
                                                      {"RNA", Datatype::rna},
                                                      {"NUCLEOTIDE", Datatype::nucleotide},
                                                      {"PROTEIN", Datatype::protein},
                                                      {"RESTRICTION", Datatype::restriction},
                                                      {"CONTINUOUS", Datatype::continuous},
                                                      {"MIXED", Datatype::mixed}}};

Datatype datatype_of(std::string_view word) {
  for (const NamedDatatype& named : kDatatypes) {
    if (same_keyword(word, named.name)) return named.datatype;
  }
  return Datatype::other;
}

// Tells where a SYMBOLS list without quotes ends: in SYMBOLS=0 1 MISSING=? the list stops at
// MISSING. It therefore also holds words that FormatReader does not act on, such as ITEMS and
// STATESFORMAT, which would otherwise be taken for symbols.
bool is_format_keyword(std::string_view word) {
  for (const std::string_view keyword :
       {"DATATYPE", "RESPECTCASE", "MISSING", "GAP", "SYMBOLS", "EQUATE", "MATCHCHAR", "LABELS",
        "NOLABELS", "TRANSPOSE", "INTERLEAVE", "ITEMS", "STATESFORMAT", "TOKENS", "NOTOKENS"}) {
    if (same_keyword(word, keyword)) return true;
  }
  return false;
}

// SYMBOLS="0~5" is 012345 for NCL: a range between two symbols.
std::string without_ranges(std::string_view symbols) {
  std::string expanded;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    // A ~ with nothing before it or nothing after it is kept as a symbol. The test for the last
    // place also keeps symbols[i + 1] below within the text.
    if (symbols[i] != '~' || expanded.empty() || i + 1 == symbols.size()) {
      expanded += symbols[i];
      continue;
    }
    // Adds only what lies strictly between the two ends, since the next turn of the outer loop
    // adds the second. For 0~5 the 0 is there already, this adds 1234, and the 5 follows. A range
    // that runs backwards adds nothing: 5~0 gives 50.
    for (char c = static_cast<char>(expanded.back() + 1); c < symbols[i + 1]; ++c) expanded += c;
  }
  return expanded;
}

bool all_digits(std::string_view word) {
  // The test for an empty word is needed because all_of is true of no characters.
  return !word.empty() && std::all_of(word.begin(), word.end(), is_digit);
}

// A character's number as DATATYPE=MIXED gives it, saturated far past any
// NCHAR a file can declare.
std::size_t number_of(std::string_view word) {
  // A tenth of the largest size leaves room for the steps of one that check_parts takes, without
  // wrapping round.
  constexpr std::uint64_t kSaturated = std::numeric_limits<std::size_t>::max() / 10;
  return static_cast<std::size_t>(std::min(saturated_count(word), kSaturated));
}

// Reads one FORMAT command in a single pass. read() offers each word to subcommand(), whose
// handlers fill `format_` and leave the tokens on the first word they did not use. `format_` is
// never reset, so a reader serves for one command.
class FormatReader {
 public:
  FormatReader(SurveyTokens& tokens, std::size_t characters)
      : tokens_(tokens), characters_(characters) {}

  FormatCommand read() {
    format_.line = tokens_.line();
    // Moves on only when subcommand() stood still; after a true, the current word is already a new
    // one, and another step would lose it.
    for (next(); !tokens_.at_command_end();) {
      if (!subcommand()) next();
    }
    // The semicolon's place, or the end of the text when the command is not closed. When the token
    // has no place of its own, the position of the tokens stands in.
    format_.end = tokens_.at_end() ? tokens_.text().size() : tokens_.start();
    if (format_.end == kNone) format_.end = tokens_.position();
    // Checked once the whole command is read; only DATATYPE=MIXED fills `parts`.
    if (!format_.parts.empty()) check_parts();
    return format_;
  }

 private:
  // The next word, which must be printable ASCII: NCL looks symbols up in a
  // table indexed by the char, and a byte past it indexes out of it.
  void next() {
    tokens_.next();
    const std::string& word = tokens_.word();
    // Both comparisons are needed whether char is signed or not: a byte from 128 up is negative,
    // so below a blank, where it is signed, and above ~ where it is not.
    if (std::any_of(word.begin(), word.end(), [](char c) { return c < ' ' || c > '~'; })) {
      throw DataFileError(tokens_.line(),
                          "the FORMAT command has a character outside printable ASCII: state "
                          "symbols must be ASCII characters");
    }
  }

  // Past "=" to the value; false when there is no "=".
  bool value() {
    // On false the tokens stand on the word that was not "=", or on the command's end after it, so
    // the caller must not step again.
    next();
    if (!tokens_.is("=")) return false;
    next();
    return !tokens_.at_command_end();
  }

  // Reads the subcommand at the current word, if it is one the survey needs,
  // and stands on the word after it; false, standing still, if not.
  bool subcommand() {
    if (tokens_.is("DATATYPE")) {
      datatype();
    } else if (tokens_.is("SYMBOLS")) {
      if (value()) symbols();
    } else if (tokens_.is("MISSING") || tokens_.is("GAP") || tokens_.is("MATCHCHAR")) {
      // The field is chosen before value() moves the tokens off the keyword that tells which it
      // is.
      char& symbol = tokens_.is("MISSING") ? format_.missing
                     : tokens_.is("GAP")   ? format_.gap
                                           : format_.matchchar;
      if (value()) {
        // Only the first character counts, and an empty word sets '\0'.
        symbol = tokens_.word().empty() ? '\0' : tokens_.word()[0];
        next();
      }
    } else if (tokens_.is("EQUATE")) {
      if (value()) equate();
    } else {
      return flag();
    }
    return true;
  }

  // RESPECTCASE, INTERLEAVE, TRANSPOSE, LABELS, TOKENS and their NO forms.
  bool flag() {
    // A keyword, the setting it changes and the value it gives when it stands alone.
    struct Flag {
      std::string_view keyword;
      bool FormatCommand::*setting;
      bool yes;
    };
    static constexpr std::array<Flag, 7> kFlags = {
        {{"RESPECTCASE", &FormatCommand::respect_case, true},
         {"INTERLEAVE", &FormatCommand::interleave, true},
         {"TRANSPOSE", &FormatCommand::transpose, true},
         {"LABELS", &FormatCommand::labels, true},
         {"NOLABELS", &FormatCommand::labels, false},
         {"TOKENS", &FormatCommand::tokens, true},
         {"NOTOKENS", &FormatCommand::tokens, false}}};
    const auto found = std::find_if(kFlags.begin(), kFlags.end(),
                                    [&](const Flag& flag) { return tokens_.is(flag.keyword); });
    if (found == kFlags.end()) return false;
    // The keyword alone is enough to set it; an =NO after it turns it back below, and any other
    // value leaves it as set here.
    format_.*(found->setting) = found->yes;
    // Taken before value() moves on, while the tokens still stand on the keyword.
    NoFlag no{std::string(found->keyword), tokens_.start(), 0, tokens_.line()};
    // With no "=", the current word may be the next subcommand, so it is left for read().
    if (!value()) return true;
    // Only the positive forms can be turned back: NOLABELS=NO still sets labels to false.
    if (tokens_.is("NO") && found->yes && no.at != kNone && tokens_.end() != kNone) {
      format_.*(found->setting) = false;
      // From the first byte of the keyword to the end of NO, with whatever lies between: 14 bytes
      // for "TRANSPOSE = NO".
      no.length = tokens_.end() - no.at;
      format_.no_flags.push_back(no);
    }
    next();
    return true;
  }

  void datatype() {
    const std::int64_t line = tokens_.line();
    if (!value()) return;
    const Datatype datatype = datatype_of(tokens_.word());
    // A `datatype_line` of 0 means that none has been read. Of two datatypes that are not MIXED,
    // the later one holds.
    if (format_.datatype_line != 0 &&
        (datatype == Datatype::mixed || format_.datatype == Datatype::mixed)) {
      throw DataFileError(line, "FORMAT gives DATATYPE twice, one of them MIXED: give it once");
    }
    format_.datatype = datatype;
    // Must be set before mixed() runs, since mixed_error reports its errors at this line.
    format_.datatype_line = line;
    next();
    if (datatype == Datatype::mixed) mixed();
  }

  // SYMBOLS="0 1 2" (the words between the quotes), or a list without quotes
  // up to the next subcommand.
  void symbols() {
    format_.symbols_given = true;
    format_.symbols_line = tokens_.line();
    if (tokens_.is("\"")) {
      const std::size_t open = tokens_.start();
      // The words are joined without the blanks between them, so "0 1 2" gives 012.
      for (next(); !tokens_.at_command_end() && !tokens_.is("\""); next())
        format_.symbols += tokens_.word();
      format_.symbols_close = tokens_.is("\"") ? tokens_.start() : kNone;
      format_.symbols_written = format_.symbols;
      format_.symbols = without_ranges(format_.symbols);
      // With both quotes placed, the file's own text between them replaces the joined words, which
      // otherwise stay as they are.
      if (open != kNone && format_.symbols_close != kNone && open < format_.symbols_close) {
        format_.symbols_written =
            plain_text(tokens_.text().substr(open + 1, format_.symbols_close - open - 1));
      }
      // The loop also stops at the command's end, which must not be stepped over.
      if (tokens_.is("\"")) next();
      return;
    }
    format_.symbols_quoted = false;
    format_.symbols_from = tokens_.start();
    for (; !tokens_.at_command_end() && !is_format_keyword(tokens_.word()); next()) {
      format_.symbols += tokens_.word();
      // Moved on with each word, so it ends just past the last symbol and not at the subcommand
      // that follows.
      format_.symbols_close = tokens_.end();
    }
    format_.symbols_written = format_.symbols;
    format_.symbols = without_ranges(format_.symbols);
    if (format_.symbols_from != kNone && format_.symbols_close != kNone) {
      format_.symbols_written = plain_text(tokens_.text().substr(
          format_.symbols_from, format_.symbols_close - format_.symbols_from));
    }
    // Without a symbol or a known start there is no place to add symbols at, so both ends are
    // cleared.
    if (format_.symbols.empty() || format_.symbols_from == kNone) {
      format_.symbols_from = kNone;
      format_.symbols_close = kNone;
    }
  }

  // EQUATE="A=(01) B={12}": the symbols before each "=".
  void equate() {
    // Without an opening quote nothing is taken, and read() goes on from this word.
    if (!tokens_.is("\"")) return;
    std::string before;
    for (next(); !tokens_.at_command_end() && !tokens_.is("\""); next()) {
      // `before` is the word just passed, so at each "=" it holds the symbol being defined, of
      // which the first character is kept. A=(01) B={12} gives AB.
      if (tokens_.is("=") && !before.empty()) format_.equate_keys += before[0];
      before = tokens_.word();
    }
    if (tokens_.is("\"")) next();
  }

  // MIXED(STANDARD:1-3, DNA:4-.): each part's datatype and characters.
  void mixed() {
    if (!tokens_.is("(")) throw mixed_error("DATATYPE=MIXED needs its parts in ( )");
    for (next(); !tokens_.is(")"); next()) {
      if (tokens_.at_command_end()) throw mixed_error("DATATYPE=MIXED( ) is not closed");
      if (tokens_.is(",")) continue;
      // The name and its place are taken now, before the tokens move on to the ":".
      MixedPart part{datatype_of(tokens_.word()), tokens_.word(), tokens_.start(), {}};
      if (part.datatype == Datatype::other || part.datatype == Datatype::mixed ||
          part.name_at == kNone) {
        throw mixed_error("DATATYPE=MIXED has a part of DATATYPE " + tokens_.word() +
                          ": its parts can be STANDARD, DNA, RNA, NUCLEOTIDE, PROTEIN, "
                          "RESTRICTION or CONTINUOUS");
      }
      next();
      if (!tokens_.is(":")) throw mixed_error("DATATYPE=MIXED needs a \":\" after " + part.name);
      // There is no step in the loop because range() makes its own: it uses at least one word or
      // throws, so the loop ends.
      for (next(); !tokens_.at_command_end() && !tokens_.is(",") && !tokens_.is(")");) range(part);
      if (tokens_.at_command_end()) throw mixed_error("DATATYPE=MIXED( ) is not closed");
      format_.parts.push_back(std::move(part));
      // Leaves before the loop's own step, which would pass the ")" and read on into the rest of
      // FORMAT. The step after the loop passes it once.
      if (tokens_.is(")")) break;
    }
    next();
  }

  // 3, 1-3 or 4-. (to the last character).
  void range(MixedPart& part) {
    if (!all_digits(tokens_.word())) {
      throw mixed_error("DATATYPE=MIXED names characters by \"" + tokens_.word() +
                        "\": give them by number, as 1-3 or 4-.");
    }
    // Numbers stay as the file counts them, from 1, until check_parts. With NCHAR=6, "2" gives 2
    // to 2, "1-3" gives 1 to 3 and "4-." gives 4 to 6.
    const std::size_t first = number_of(tokens_.word());
    std::size_t last = first;
    next();
    if (tokens_.is("-")) {
      next();
      if (tokens_.is(".")) {
        // This is 0 when NCHAR is not known yet, which check_parts refuses before it looks at any
        // range.
        last = characters_;
      } else if (all_digits(tokens_.word())) {
        last = number_of(tokens_.word());
      } else {
        throw mixed_error("DATATYPE=MIXED has a range that does not end in a number or \".\"");
      }
      next();
    }
    part.ranges.emplace_back(first, last);
  }

  // Every character in exactly one part, each part within NCHAR.
  void check_parts() {
    if (characters_ == 0) throw mixed_error("DATATYPE=MIXED comes before the block's NCHAR");
    // How many parts hold each character. The count never passes 2, where the loop below throws.
    std::vector<unsigned char> parts_of(characters_, 0);
    for (MixedPart& part : format_.parts) {
      for (auto& [first, last] : part.ranges) {
        // This check and the next come before the marking loop, which relies on them: they keep
        // every index it uses inside `parts_of`, and bound its length when a file gives a huge
        // number.
        if (first > last) {
          throw mixed_error("DATATYPE=MIXED has the range " + std::to_string(first) + "-" +
                            std::to_string(last) + ", which runs backwards");
        }
        if (first == 0 || last > characters_) {
          const std::string named =
              first == last ? "character " + std::to_string(first)
                            : "characters " + std::to_string(first) + "-" + std::to_string(last);
          throw mixed_error("DATATYPE=MIXED names " + named +
                            ", outside NCHAR=" + std::to_string(characters_));
        }
        for (std::size_t c = first - 1; c < last; ++c) {
          if (++parts_of[c] > 1) {
            throw mixed_error("DATATYPE=MIXED puts character " + std::to_string(c + 1) +
                              " in two parts");
          }
        }
        // `first` and `last` are references, so the stored range itself changes: 4-6 becomes 3-5.
        // It comes after the checks so that their messages show the file's own numbers.
        --first;  // from 0 from here on
        --last;
      }
    }
    // A count still at 0 belongs to a character in no part; at index 2 that is character 3, hence
    // the 1 added in the message.
    const auto left_out = std::find(parts_of.begin(), parts_of.end(), 0);
    if (left_out != parts_of.end()) {
      throw mixed_error("DATATYPE=MIXED leaves out character " +
                        std::to_string(left_out - parts_of.begin() + 1) +
                        ": every character needs a part");
    }
  }

  // Returned rather than thrown, so that the throw stands at each place that uses it. The line is
  // that of DATATYPE, even for what is found only at the end of the command.
  DataFileError mixed_error(const std::string& what) const {
    return DataFileError(format_.datatype_line, what);
  }

  // The caller's own tokens: after read() they stand at the end of the command.
  SurveyTokens& tokens_;
  std::size_t characters_;
  FormatCommand format_;
};

}  // namespace

FormatCommand read_format(SurveyTokens& tokens, std::size_t characters) {
  return FormatReader(tokens, characters).read();
}

std::string datatype_name(Datatype datatype) {
  for (const NamedDatatype& named : kDatatypes) {
    if (named.datatype == datatype) return std::string(named.name);
  }
  return "OTHER";
}

}  // namespace taxweight::datafile
