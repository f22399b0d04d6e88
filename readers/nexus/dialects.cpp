// The dialects of published NEXUS matrices, and the mends of the text NCL
// reads.
//
// What the common programs accept and NCL does not:
//   STANDARD data with states 2 to 9 and no SYMBOLS (NCL's default is "01"),
//   or a SYMBOLS list that leaves out a digit the matrix has: a digit can be
//   nothing but a state there, so it is added to SYMBOLS;
//   SYMBOLS=0123 without quotes, which NCL refuses: it gets them;
//   TRANSPOSE=NO, INTERLEAVE=NO, LABELS=NO, TOKENS=NO and RESPECTCASE=NO,
//   which NCL reads as yes: the words go, or become their NO forms;
//   "-" in a matrix without GAP=, which cannot be a state (it is NEXUS
//   punctuation): GAP=- is added; "-" or "." where GAP= declares another
//   symbol, and "?" where MISSING= does: they become the symbol declared;
//   the CONTINUOUS parts of DATATYPE=MIXED, which NCL refuses: they become
//   STANDARD parts of missing cells, and the study lists them unweighed;
//   "." that FORMAT does not declare, read as the match character when the
//   first taxon's row has none (MATCHCHAR=. is added), else as the gap
//   FORMAT declares;
//   "U" in DNA, the uracil of a sequence read as RNA: it becomes "T".
// A letter or sign that is not in SYMBOLS may be a typing error or a code of
// its own, and "." in the first taxon's row without GAP= may be a gap or
// missing: those are errors that say what to add to FORMAT.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/dialects.h"

#include <algorithm>
#include <string>

#include "study/data_file_error.h"
#include "text/name_text.h"

namespace taxweight::datafile {
namespace {

std::string quoted(char c) { return quoted_plain(std::string_view(&c, 1)); }

// "7", or "7" and "8", or "7", "8" and "9".
std::string listed(std::string_view symbols) {
  std::string list;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (i > 0) list += i + 1 == symbols.size() ? " and " : ", ";
    list += quoted(symbols[i]);
  }
  return list;
}

std::string ranges_of(const MixedPart& part) {
  std::string text;
  for (const auto& [first, last] : part.ranges) {
    if (!text.empty()) text += ' ';
    text += std::to_string(first + 1);
    if (last > first) {
      text += '-';
      text += std::to_string(last + 1);
    }
  }
  return text;
}

class Mender {
 public:
  Mender(std::string_view text, const LineIndex& lines, const FormatCommand* format,
         std::size_t matrix_at, const SymbolUse* use, std::vector<Warning>& warnings)
      : text_(text),
        lines_(lines),
        format_(format),
        matrix_at_(matrix_at),
        use_(use),
        warnings_(warnings) {}

  BlockMends run() {
    if (format_ != nullptr) no_flags();
    if (format_ != nullptr && !format_->parts.empty()) mixed();
    const std::string digits = use_ != nullptr && datatype() == Datatype::standard ? states() : "";
    if (use_ != nullptr && datatype() != Datatype::continuous) signs();
    symbols(digits);
    format_words();
    if (error_at_ != kNone) throw DataFileError(line(error_at_), error_);
    return mends_;
  }

 private:
  Datatype datatype() const { return format_ != nullptr ? format_->datatype : Datatype::standard; }
  bool respect_case() const { return format_ != nullptr && format_->respect_case; }
  char missing() const { return format_ != nullptr ? format_->missing : '?'; }
  char gap() const { return format_ != nullptr ? format_->gap : '\0'; }
  bool symbols_given() const { return format_ != nullptr && format_->symbols_given; }
  std::string symbols() const { return symbols_given() ? format_->symbols : "01"; }
  std::string symbols_written() const { return symbols_given() ? format_->symbols_written : "01"; }
  std::int64_t line(std::size_t at) const { return lines_.line_at(at); }
  void warn(std::size_t at, std::string text) { warnings_.push_back({line(at), std::move(text)}); }
  void warn_at_line(std::int64_t at, std::string text) {
    warnings_.push_back({at, std::move(text)});
  }
  // The fault nearest the top of the file is the one reported.
  void fail(std::size_t at, std::string what) {
    if (at < error_at_) {
      error_at_ = at;
      error_ = std::move(what);
    }
  }

  bool in(std::string_view set, char c) const {
    return std::any_of(set.begin(), set.end(),
                       [&](char s) { return respect_case() ? s == c : upper(s) == upper(c); });
  }
  // A symbol FORMAT gives a meaning: a state, missing, the gap, the match
  // character or an equate. Without RESPECTCASE, in either case: where NCL
  // is stricter, its own message says so.
  bool declared(char c) const {
    if (in(symbols(), c)) return true;
    std::string special(1, missing());
    if (gap() != '\0') special += gap();
    if (format_ != nullptr && format_->matchchar != '\0') special += format_->matchchar;
    if (format_ != nullptr) special += format_->equate_keys;
    return in(special, c);
  }

  // STANDARD states outside SYMBOLS: the digits, to add; anything else is an
  // error. Returns the digits, in order.
  std::string states() {
    std::string digits, used;
    std::size_t first_digit = kNone, first_other = kNone;
    char other = '\0', digit = '\0';
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      const std::size_t at = use_->first(c);
      if (at == kNone || c == '-' || c == '.' || c == '?') continue;
      const bool printable = c >= ' ' && c <= '~';  // the others are refused
      if (printable && (in(symbols(), c) || !declared(c))) used += c;
      if (declared(c)) continue;
      if (is_digit(c)) {
        digits += c;
        if (at < first_digit) {
          first_digit = at;
          digit = c;
        }
      } else if (at < first_other) {
        first_other = at;
        other = c;
      }
    }
    if (first_other != kNone) unknown_state(other, first_other, used);
    if (!digits.empty()) {
      first_digit_ = first_digit;
      first_digit_symbol_ = digit;
    }
    return digits;
  }

  // A state that is neither in SYMBOLS nor a digit; `used` are all the
  // states the matrix has.
  void unknown_state(char state, std::size_t at, const std::string& used) {
    if (state < ' ' || state > '~') {
      fail(at,
           "the MATRIX has a cell outside printable ASCII: state symbols must be ASCII "
           "characters");
    } else if (symbols_given()) {
      fail(at, "state " + quoted(state) + " is not in SYMBOLS=\"" + symbols_written() +
                   "\": add it to SYMBOLS in FORMAT");
    } else {
      fail(at, "state " + quoted(state) +
                   " needs a SYMBOLS list: " + added_to_format("SYMBOLS=\"" + used + "\""));
    }
  }

  // "-", "." and "?" that FORMAT does not declare.
  void signs() {
    const std::size_t query = use_->first('?');
    if (query != kNone && !declared('?')) {
      mends_.cells.query_to = missing();
      warn(query, "the MATRIX has \"?\" and FORMAT declares MISSING=" + std::string(1, missing()) +
                      ": \"?\" is read as missing too");
    }
    const std::size_t dash = use_->first('-');
    if (dash != kNone && !declared('-')) {
      if (gap() != '\0') {
        mends_.cells.dash_to = gap();
        warn(dash, "the MATRIX has \"-\" and FORMAT declares GAP=" + std::string(1, gap()) +
                       ": \"-\" is read as the gap too");
      } else {
        words_ += " GAP=-";
        warn(dash,
             "the MATRIX has \"-\" and FORMAT declares no GAP: \"-\" is read as the gap, "
             "as GAP=-");
      }
    }
    dot();
    const std::size_t uracil = use_->first_uracil();
    if (uracil != kNone && !declared('U')) {
      mends_.cells.uracil_to_thymine = true;
      warn(uracil, "the MATRIX has \"U\" in DNA characters: \"U\" is read as \"T\", the same base");
    }
  }

  // "." that FORMAT does not declare: the match character, as the common
  // programs read it, where it never stands in the first taxon's row (whose
  // states it would repeat); else the gap FORMAT declares, or an error.
  void dot() {
    const std::size_t dot = use_->first('.');
    if (dot == kNone || declared('.')) return;
    const std::string declare = "; declare MATCHCHAR=. or GAP=. in FORMAT to say which";
    const std::size_t in_first_row = use_->first_in_first_row('.');
    if (in_first_row == kNone) {
      words_ += " MATCHCHAR=.";
      warn(dot,
           "the MATRIX has \".\", never in the first taxon's row, and FORMAT declares no "
           "MATCHCHAR: \".\" is read as the match character, the first taxon's state" +
               declare);
    } else if (gap() != '\0') {
      mends_.cells.dot_to = gap();
      warn(in_first_row,
           "the MATRIX has \".\" in the first taxon's row, where it cannot be the "
           "match character, and FORMAT declares GAP=" +
               std::string(1, gap()) + ": \".\" is read as the gap too" + declare);
    } else {
      fail(in_first_row,
           "\".\" in the MATRIX is neither a state nor declared, and stands in the "
           "first taxon's row, where it cannot be the match character: " +
               added_to_format("GAP=.") + " for a gap");
    }
  }

  // The words of the mend of SYMBOLS: quotes for a list without them, and
  // the digits it leaves out.
  void symbols(const std::string& digits) {
    if (!symbols_given()) {
      if (digits.empty()) return;
      words_ += " SYMBOLS=\"0123456789\"";
      warn(first_digit_, "FORMAT gives no SYMBOLS and the MATRIX has state " +
                             quoted(first_digit_symbol_) +
                             ": the digits 0 to 9 are read as states, as SYMBOLS=\"0123456789\"");
      return;
    }
    const std::size_t close = format_->symbols_close;
    if (close == kNone) return;  // a list NCL reports as broken
    if (!format_->symbols_quoted) mends_.edits.push_back({format_->symbols_from, 0, "\""});
    if (!digits.empty()) mends_.edits.push_back({close, 0, digits});
    if (!format_->symbols_quoted) {
      mends_.edits.push_back({close, 0, "\""});
      warn_at_line(format_->symbols_line, "SYMBOLS=" + format_->symbols_written +
                                              " is not quoted: read as SYMBOLS=\"" +
                                              format_->symbols_written + "\"");
    }
    if (digits.empty()) return;
    std::string all = format_->symbols + digits;
    warn(first_digit_, "SYMBOLS=\"" + format_->symbols_written + "\" leaves out " +
                           (digits.size() == 1 ? "state " : "states ") + listed(digits) +
                           ", which the MATRIX has: read as SYMBOLS=\"" + all + "\"");
  }

  // KEYWORD=NO: NCL reads the keyword as yes and passes over the rest.
  void no_flags() {
    for (const NoFlag& flag : format_->no_flags) {
      const bool has_no_form = flag.keyword == "LABELS" || flag.keyword == "TOKENS";
      const std::string replacement = has_no_form ? "NO" + flag.keyword : "";
      mends_.edits.push_back({flag.at, flag.keyword.size(), replacement});
      // The rest, "=NO", becomes blanks; its line ends stay.
      std::string rest(
          text_.substr(flag.at + flag.keyword.size(), flag.length - flag.keyword.size()));
      std::replace_if(
          rest.begin(), rest.end(), [](char c) { return c != '\n'; }, ' ');
      mends_.edits.push_back({flag.at + flag.keyword.size(), rest.size(), rest});
      warn_at_line(flag.line, flag.keyword + "=NO is read as " +
                                  (has_no_form ? replacement : "no " + flag.keyword) +
                                  ": NEXUS knows only the word alone, which says yes");
    }
  }

  // DATATYPE=MIXED: its CONTINUOUS parts become STANDARD ones of missing
  // cells for NCL.
  void mixed() {
    std::string parts, continuous;
    for (const MixedPart& part : format_->parts) {
      const std::string named = datatype_name(part.datatype) + " " + ranges_of(part);
      if (part.datatype != Datatype::continuous) {
        parts += (parts.empty() ? "" : ", ") + named;
        continue;
      }
      continuous += (continuous.empty() ? "" : ", ") + ranges_of(part);
      mends_.edits.push_back({part.name_at, part.name.size(), "STANDARD"});
      mends_.cells.blank_continuous = true;
    }
    std::string text = "DATATYPE=MIXED is read part by part";
    if (!parts.empty()) text += ", each weighed by its datatype: " + parts;
    if (!continuous.empty()) {
      text += "; the CONTINUOUS characters " + continuous +
              ", one value a taxon, are listed and not weighed";
    }
    warn_at_line(format_->datatype_line, text);
  }

  // What FORMAT has to say, added to it or, with no FORMAT, as a new one.
  std::string added_to_format(const std::string& words) const {
    return format_ != nullptr ? "add " + words + " to FORMAT"
                              : "add FORMAT " + words + "; before MATRIX";
  }

  void format_words() {
    if (words_.empty()) return;
    if (format_ != nullptr) {
      mends_.edits.push_back({format_->end, 0, words_});
    } else {
      mends_.edits.push_back({matrix_at_, 0, "FORMAT" + words_ + "; "});
    }
  }

  std::string_view text_;
  const LineIndex& lines_;
  const FormatCommand* format_;
  std::size_t matrix_at_;
  const SymbolUse* use_;
  std::vector<Warning>& warnings_;
  BlockMends mends_;
  std::string words_;  // added to FORMAT
  // The first cell that holds a digit outside SYMBOLS, and that digit: the
  // warning names the state its line holds.
  std::size_t first_digit_ = kNone;
  char first_digit_symbol_ = '\0';
  std::size_t error_at_ = kNone;
  std::string error_;
};

}  // namespace

BlockMends mend_block(std::string_view text, const LineIndex& lines, const FormatCommand* format,
                      std::size_t matrix_at, const SymbolUse* use, std::vector<Warning>& warnings) {
  return Mender(text, lines, format, matrix_at, use, warnings).run();
}

}  // namespace taxweight::datafile
