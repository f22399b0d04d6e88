// The survey of a NEXUS text before NCL parses it.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/survey.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "readers/nexus/comments.h"
#include "readers/nexus/dialects.h"
#include "readers/nexus/format.h"
#include "readers/nexus/matrix_scan.h"
#include "readers/nexus/names.h"
#include "readers/nexus/ncl.h"
#include "readers/nexus/tokens.h"
#include "study/data_file_error.h"
#include "text/name_text.h"

namespace taxweight::datafile {
namespace {

// NCL compares each block it keeps with every one before it: the time grows
// with the square of their number (20,000 take a minute).
constexpr int kMostBlocks = 1000;

// The leading digits of `text`, as a message shows a declared count.
std::string digits_of(std::string_view text) {
  constexpr std::size_t kShown = 20;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  text = text.substr(0, std::min(text.find_first_not_of("0123456789"), text.size()));
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  return text.size() > kShown ? std::string(text.substr(0, kShown)) + "..." : std::string(text);
}

// A count as DIMENSIONS declares it, and its text for the message.
struct Declared {
  std::uint64_t count = 0;
  std::string text;
};

bool continuous(const MatrixLayout& layout, std::size_t character) {
  return character < layout.continuous.size() && layout.continuous[character];
}

bool dna(const MatrixLayout& layout, std::size_t character) {
  return layout.all_dna || (character < layout.dna.size() && layout.dna[character]);
}

// The symbols that the discrete cells of a matrix hold; in a set, those
// between its brackets, outside comments (which NCL refuses there).
class UseOfCells final : public CellVisitor {
 public:
  UseOfCells(std::string_view text, const MatrixLayout& layout, SymbolUse& use)
      : text_(text), layout_(layout), use_(use) {}
  void cell(const MatrixCell& cell) override {
    if (continuous(layout_, cell.character)) return;
    int comments = 0;
    for (std::size_t at = cell.at; at < cell.at + cell.length; ++at) {
      const char c = text_[at];
      comments += c == '[' ? 1 : c == ']' && comments > 0 ? -1 : 0;
      if (cell.length == 1 ||
          (comments == 0 && !is_blank(c) && std::strchr("(){},~]", c) == nullptr)) {
        use_.note(c, cell.at, cell.row == 0);
        if (upper(c) == 'U' && dna(layout_, cell.character)) use_.note_uracil(at);
      }
    }
    rows_ = std::max(rows_, cell.row + 1);
  }
  void name(std::size_t at, std::size_t length) override {
    if (punctuation_in(text_.substr(at, length)) != '\0') punctuated_.push_back({at, length});
  }
  // The rows that held a cell.
  std::size_t rows() const { return rows_; }
  // The names of rows that hold punctuation, each time they open a row.
  const std::vector<NameRun>& punctuated() const { return punctuated_; }

 private:
  std::string_view text_;
  const MatrixLayout& layout_;
  SymbolUse& use_;
  std::size_t rows_ = 0;
  std::vector<NameRun> punctuated_;
};

// Mends the cells of a matrix in place: the same bytes, the same lines.
class MendOfCells final : public CellVisitor {
 public:
  MendOfCells(std::string& text, const MatrixLayout& layout, const CellMends& mends)
      : text_(text), layout_(layout), mends_(mends) {}
  void cell(const MatrixCell& cell) override {
    if (continuous(layout_, cell.character)) {
      if (!mends_.blank_continuous) return;
      text_[cell.at] = layout_.missing;
      std::fill_n(text_.begin() + static_cast<std::ptrdiff_t>(cell.at + 1), cell.length - 1, ' ');
      return;
    }
    const bool uracil = mends_.uracil_to_thymine && dna(layout_, cell.character);
    for (std::size_t at = cell.at; at < cell.at + cell.length; ++at) {
      char& c = text_[at];
      const char to = c == '-'             ? mends_.dash_to
                      : c == '.'           ? mends_.dot_to
                      : c == '?'           ? mends_.query_to
                      : c == 'U' && uracil ? 'T'
                      : c == 'u' && uracil ? 't'
                                           : '\0';
      if (to != '\0') c = to;
    }
  }

 private:
  std::string& text_;
  const MatrixLayout& layout_;
  const CellMends& mends_;
};

// A matrix whose cells are to be mended once the survey is done.
struct CellWork {
  std::size_t from = 0, to = 0;
  MatrixLayout layout;
  CellMends mends;
};

enum class Block { other, taxa, characters, sets };

// What the survey knows of the block it is in.
struct BlockState {
  Block kind = Block::other;
  std::size_t index = 0;  // in NexusSurvey::blocks
  bool dimensions_read = false;
  std::size_t characters = 0;  // NCHAR
  std::size_t taxa = 0;        // NTAX, its own or that of the TAXA block before it
  std::string link;            // of an ASSUMPTIONS or SETS block: LINK CHARACTERS = title
  bool has_format = false;
  FormatCommand format;
  bool mended = false;
  bool characters_block() const { return kind == Block::characters; }
};

bool is_dna(Datatype datatype) {
  return datatype == Datatype::dna || datatype == Datatype::nucleotide;
}

// A transposed matrix has a row for each character, of a cell for each taxon.
MatrixLayout layout_of(const BlockState& state) {
  MatrixLayout layout;
  layout.characters = state.characters;
  if (!state.has_format) return layout;
  const FormatCommand& format = state.format;
  if (format.transpose) layout.characters = state.taxa;
  layout.labels = format.labels;
  layout.interleave = format.interleave;
  layout.missing = format.missing;
  layout.gap = format.gap;
  layout.all_dna = is_dna(format.datatype);
  for (const MixedPart& part : format.parts) {
    std::vector<bool>* characters = part.datatype == Datatype::continuous ? &layout.continuous
                                    : is_dna(part.datatype)               ? &layout.dna
                                                                          : nullptr;
    if (characters == nullptr) continue;
    characters->resize(state.characters, false);
    for (const auto& [first, last] : part.ranges)
      std::fill(characters->begin() + static_cast<std::ptrdiff_t>(first),
                characters->begin() + static_cast<std::ptrdiff_t>(last + 1), true);
  }
  return layout;
}

// "the CHARACTERS block "morphology" from line 7".
std::string named(const SurveyedBlock& block) {
  std::string text = "the " + plain_text(block.name) + " block";
  if (!block.title.empty()) text += " " + quoted_plain(block.title);
  return text + " from line " + std::to_string(block.line);
}

class Surveyor {
 public:
  Surveyor(std::string_view text, const LineIndex& lines, const std::vector<BlockFault>& faults,
           NexusSurvey& survey)
      : text_(text), lines_(lines), size_(text.size()), faults_(faults), survey_(survey) {}

  // Block after block, up to the end or to a [&LEAVE] between them, where
  // NCL stops reading the file.
  void run(SurveyTokens& tokens) {
    for (tokens.next_with_command_comments(); !tokens.at_end() && !tokens.is("&LEAVE");
         tokens.next_with_command_comments()) {
      if (tokens.is("BEGIN")) block(tokens);
    }
  }
  const std::vector<TextEdit>& edits() const { return edits_; }
  const std::vector<CellWork>& cell_work() const { return cell_work_; }

 private:
  static void skip_command(SurveyTokens& tokens) {
    while (!tokens.at_command_end()) tokens.next();
  }

  // BEGIN name; command; ... END;  From the block's name to its END.
  void block(SurveyTokens& tokens) {
    SurveyedBlock record;
    record.begin = tokens.start() != kNone ? tokens.start() : tokens.position();
    record.line = tokens.line();
    tokens.next();  // the block's name
    for (const char c : tokens.word()) record.name += upper(c);
    BlockState state;
    state.taxa = last_taxa_;
    state.index = survey_.blocks.size();
    if (tokens.is("TAXA")) {
      state.kind = Block::taxa;
      record.kind = SurveyedBlock::Kind::taxa;
    } else if (tokens.is("DATA") || tokens.is("CHARACTERS")) {
      state.kind = Block::characters;
      record.kind = SurveyedBlock::Kind::characters;
    } else if (tokens.is("ASSUMPTIONS") || tokens.is("SETS")) {
      state.kind = Block::sets;
    }
    if ((state.kind == Block::taxa || state.kind == Block::characters) &&
        ++kept_blocks_ > kMostBlocks) {
      throw DataFileError(tokens.line(), "the file has more than " + std::to_string(kMostBlocks) +
                                             " TAXA, DATA and CHARACTERS blocks");
    }
    survey_.blocks.push_back(std::move(record));
    const auto fault = std::find_if(faults_.begin(), faults_.end(),
                                    [&](const BlockFault& f) { return f.block == state.index; });
    if (fault != faults_.end()) {
      skip(state.index, fault->warning);
      state.kind = Block::other;
    }
    const Undo undo{survey_.warnings.size(), edits_.size(), cell_work_.size()};
    try {
      commands(tokens, state);
    } catch (const DataFileError& error) {
      if (!may_skip(state)) throw;
      undo_block(undo);
      skip(state.index, {error.line(), cannot_be_read(survey_.blocks[state.index], error.what())});
      while (!tokens.at_end() && !tokens.is("END") && !tokens.is("ENDBLOCK")) tokens.next();
    }
    SurveyedBlock& done = survey_.blocks[state.index];
    done.end = tokens.at_end() || tokens.end() == kNone ? size_ : tokens.end();
    done.end_line = tokens.at_end() ? lines_.line_at(size_) : tokens.line();
    if (survey_.weighed == kNone && !done.skipped && done.kind == SurveyedBlock::Kind::characters &&
        done.has_matrix && !done.continuous)
      survey_.weighed = state.index;
  }

  void commands(SurveyTokens& tokens, BlockState& state) {
    for (tokens.next(); !tokens.at_end(); tokens.next()) {
      if (tokens.is(";")) continue;  // after the block's name, or an empty command
      if (tokens.is("END") || tokens.is("ENDBLOCK")) break;
      if (state.kind == Block::other) {
        skip_command(tokens);
      } else if (state.kind == Block::sets) {
        sets_command(tokens, state);
      } else {
        command(tokens, state);
      }
    }
    if (state.characters_block() && !state.mended) mend(state, kNone, kNone, kNone);
  }

  // What a block had added when the survey found it broken.
  struct Undo {
    std::size_t warnings, edits, cell_work;
  };
  void undo_block(const Undo& undo) {
    survey_.warnings.resize(undo.warnings);
    edits_.resize(undo.edits);
    cell_work_.resize(undo.cell_work);
  }

  // A broken block may be left out when a block to weigh came before it, or
  // when it is a CONTINUOUS one, never weighed; the block weighed, and the
  // TAXA blocks before it, are needed.
  bool may_skip(const BlockState& state) const {
    return survey_.weighed != kNone ||
           (state.kind == Block::characters && survey_.blocks[state.index].continuous);
  }

  void skip(std::size_t block, Warning warning) {
    survey_.blocks[block].skipped = true;
    survey_.warnings.push_back(std::move(warning));
  }

  // One command of an ASSUMPTIONS or SETS block: NCL reads neither, and the
  // reader needs their CHARSETs and EXSETs, and whether a WTSET is the
  // default.
  void sets_command(SurveyTokens& tokens, BlockState& state) {
    if (tokens.is("LINK")) {
      for (tokens.next(); !tokens.at_command_end(); tokens.next()) {
        if (!tokens.is("CHARACTERS")) continue;
        tokens.next();
        if (!tokens.is("=")) continue;
        tokens.next();
        if (!tokens.at_command_end()) state.link = tokens.word();
      }
    } else if (tokens.is("EXSET") || tokens.is("CHARSET")) {
      character_set(tokens, state);
    } else if (tokens.is("WTSET")) {
      tokens.next();
      if (tokens.is("*")) survey_.default_weight_set = true;
      skip_command(tokens);
    } else {
      skip_command(tokens);
    }
  }

  // EXSET [*] name [(CHARACTERS = title VECTOR)] = set;  and CHARSET alike.
  void character_set(SurveyTokens& tokens, const BlockState& state) {
    CharacterSet set;
    set.exclusion = tokens.is("EXSET");
    set.line = tokens.line();
    set.block = state.link;
    tokens.next();
    if (tokens.is("*")) {
      set.star = true;
      tokens.next();
    }
    if (tokens.at_command_end()) return;
    set.name = tokens.word();
    tokens.next();
    if (tokens.is("(")) {
      for (tokens.next(); !tokens.at_command_end() && !tokens.is(")"); tokens.next()) {
        if (tokens.is("VECTOR")) set.vector = true;
        if (!tokens.is("CHARACTERS")) continue;
        tokens.next();
        if (!tokens.is("=")) continue;
        tokens.next();
        if (!tokens.at_command_end()) set.block = tokens.word();
      }
      if (tokens.is(")")) tokens.next();
    }
    if (!tokens.is("=")) {
      skip_command(tokens);
      return;
    }
    const std::size_t from = tokens.end() != kNone ? tokens.end() : tokens.position();
    skip_command(tokens);
    std::size_t to = tokens.at_end() ? size_ : tokens.start();
    if (to == kNone) to = std::min(size_, tokens.position());
    if (from < to) set.words = text_.substr(from, to - from);
    survey_.character_sets.push_back(std::move(set));
  }

  // One command of a TAXA, DATA or CHARACTERS block, up to its semicolon.
  void command(SurveyTokens& tokens, BlockState& state) {
    if (tokens.is("DIMENSIONS")) {
      // A second one makes NCL drop the taxa of the first without freeing them.
      if (state.dimensions_read)
        throw DataFileError(tokens.line(), "the block has a second DIMENSIONS command");
      state.dimensions_read = true;
      dimensions(tokens, state);
    } else if (tokens.is("TAXLABELS")) {
      taxlabels(tokens);
    } else if (tokens.is("TITLE") && state.kind == Block::characters) {
      tokens.next();
      if (!tokens.at_command_end()) survey_.blocks[state.index].title = plain_text(tokens.word());
      skip_command(tokens);
    } else if (state.kind == Block::taxa) {
      skip_command(tokens);
    } else if (tokens.is("LINK") && state.dimensions_read) {
      // NCL would drop the taxa that DIMENSIONS made ready without freeing them.
      throw DataFileError(tokens.line(), "LINK comes after the block's DIMENSIONS");
    } else if (tokens.is("ELIMINATE") && !state.dimensions_read) {
      // NCL takes the number of characters for granted there.
      throw DataFileError(tokens.line(), "ELIMINATE comes before the block's DIMENSIONS");
    } else if (tokens.is("FORMAT")) {
      format(tokens, state);
    } else if (tokens.is("STATELABELS")) {
      statelabels(tokens);
    } else if (tokens.is("MATRIX")) {
      matrix(tokens, state);
    } else {
      skip_command(tokens);
    }
  }

  // TAXLABELS Aus-bus Cus;  NCL refuses punctuation among the names: a name
  // that holds it is quoted for NCL, as the common programs read it whole.
  void taxlabels(SurveyTokens& tokens) {
    const std::size_t from = tokens.end() != kNone ? tokens.end() : tokens.position();
    skip_command(tokens);
    std::size_t to = tokens.at_end() ? size_ : tokens.start();
    if (to == kNone) to = std::min(size_, tokens.position());
    const std::vector<NameRun> names = punctuated_taxlabels(text_, from, to);
    if (names.empty()) return;
    for (const NameRun& name : names) edits_.push_back(quoting(text_, name));
    survey_.warnings.push_back(names_read_whole(text_, lines_, names, "TAXLABELS"));
  }

  // FORMAT ...;  A second FORMAT command in a block of DATATYPE=MIXED fails
  // NCL's own checks.
  void format(SurveyTokens& tokens, BlockState& state) {
    const std::int64_t line = tokens.line();
    FormatCommand format = read_format(tokens, state.characters);
    if (state.has_format &&
        (format.datatype == Datatype::mixed || state.format.datatype == Datatype::mixed)) {
      throw DataFileError(line,
                          "the block has a second FORMAT command, and DATATYPE=MIXED: give one");
    }
    SurveyedBlock& block = survey_.blocks[state.index];
    block.continuous = format.datatype == Datatype::continuous;
    if (block.continuous) block.datatype_line = format.datatype_line;
    state.format = std::move(format);
    state.has_format = true;
  }

  // STATELABELS 1 small large, 2 black red;  NCL 2.1 reads the last list on
  // past its semicolon unless a comma comes before it: the text NCL reads
  // gets one.
  void statelabels(SurveyTokens& tokens) {
    bool after_comma = true;  // an empty command needs none
    for (tokens.next(); !tokens.at_command_end(); tokens.next()) after_comma = tokens.is(",");
    if (after_comma || tokens.at_end()) return;
    std::size_t at = tokens.position();
    while (at > 0 && text_[at - 1] != ';') --at;
    if (at > 0) edits_.push_back({at - 1, 0, ","});
  }

  // MATRIX ...;  NCL reads a quoted cell that opens with ( or { as a set of
  // states and takes its closing bracket for granted. Unquoted, a bracket is
  // a token of its own, so a longer token that opens with one was quoted.
  void matrix(SurveyTokens& tokens, BlockState& state) {
    survey_.blocks[state.index].has_matrix = true;
    const std::size_t matrix_at = tokens.start();
    const std::size_t from = tokens.end() != kNone ? tokens.end() : tokens.position();
    for (tokens.next(); !tokens.at_command_end(); tokens.next()) {
      const std::string& word = tokens.word();
      if (word.size() < 2 || (word.front() != '(' && word.front() != '{')) continue;
      if (word.back() == (word.front() == '(' ? ')' : '}')) continue;
      throw DataFileError(tokens.line(),
                          "the MATRIX has a quoted set of states that is not closed: " +
                              plain_text(word.substr(0, 40)));
    }
    // A matrix the text ends in runs to its end.
    std::size_t to = tokens.at_end() ? size_ : tokens.start();
    if (to == kNone) to = std::min(size_, tokens.position());
    if (from < to) check_parentheses(text_, lines_, from, to);
    if (state.characters_block() && !state.mended) mend(state, matrix_at, from, to);
  }

  // An empty comment inside ( ) of a matrix fails an assertion of NCL's
  // tokenizer. Any comment there is an error for NCL anyway; this one is
  // refused before NCL meets it, with a message that says so. The bytes are
  // walked past quoted names and the other comments.
  static void check_parentheses(std::string_view text, const LineIndex& lines, std::size_t from,
                                std::size_t to) {
    int open = 0, comments = 0;
    // NCL reads a ( ) set up to its closing bracket, past the semicolon.
    for (std::size_t at = from; at < text.size() && (at < to || open > 0); ++at) {
      const char c = text[at];
      if (comments > 0) {
        comments += c == '[' ? 1 : c == ']' ? -1 : 0;
      } else if (c == '\'') {
        const std::size_t end = end_of_quoted(text, at);
        at = end == kNone ? text.size() : end - 1;
      } else if (c == '[') {
        if (open > 0 && at + 1 < text.size() && text[at + 1] == ']') {
          throw DataFileError(lines.line_at(at),
                              "the MATRIX has a comment inside ( ): NCL cannot read it there");
        }
        comments = 1;
      } else if (c == '(') {
        ++open;
      } else if (c == ')' && open > 0) {
        --open;
      }
    }
  }

  // The mends of a character block, once: at its MATRIX, from what the cells
  // hold, or at its END when it has none (then only those of FORMAT).
  void mend(BlockState& state, std::size_t matrix_at, std::size_t from, std::size_t to) {
    state.mended = true;
    const FormatCommand* format = state.has_format ? &state.format : nullptr;
    MatrixLayout layout = layout_of(state);
    survey_.blocks[state.index].continuous_part = layout.continuous;
    SymbolUse use;
    const bool scanned = matrix_at != kNone && scan(state, layout, from, to, use);
    BlockMends mends =
        mend_block(text_, lines_, format, matrix_at, scanned ? &use : nullptr, survey_.warnings);
    edits_.insert(edits_.end(), mends.edits.begin(), mends.edits.end());
    if (scanned && mends.cells.any()) cell_work_.push_back({from, to, layout, mends.cells});
  }

  // Whether the cells of the matrix were found as its layout says. The
  // CONTINUOUS parts of DATATYPE=MIXED can only be read when they were.
  // Where the rows do not read as NCL reads their names, and do when each
  // name runs to its blank, those names are quoted for NCL and `layout`
  // says so.
  bool scan(const BlockState& state, MatrixLayout& layout, std::size_t from, std::size_t to,
            SymbolUse& use) {
    const FormatCommand* format = state.has_format ? &state.format : nullptr;
    const bool scannable =
        format == nullptr || (format->datatype != Datatype::continuous && !format->tokens &&
                              !(format->transpose && !layout.continuous.empty()));
    std::size_t lost = from;
    bool fits = false;
    if (scannable) {
      UseOfCells cells(text_, layout, use);
      lost = scan_matrix(text_, from, to, layout, cells);
      fits = lost == kNone && rows_fit(state, cells.rows());
    }
    if (!fits && scannable && layout.labels && !(format != nullptr && format->transpose) &&
        names_read_to_blank(state, layout, from, to, use)) {
      return true;
    }
    if (lost == kNone) return true;
    if (!layout.continuous.empty()) {
      throw DataFileError(lines_.line_at(lost),
                          "the MATRIX cannot be read as DIMENSIONS and DATATYPE=MIXED say: each "
                          "row needs its name and NCHAR cells, a number or the MISSING symbol in "
                          "each CONTINUOUS character");
    }
    return false;
  }

  // NCL needs a row for each of NTAX taxa, when the survey knows NTAX.
  static bool rows_fit(const BlockState& state, std::size_t rows) {
    return state.taxa == 0 || rows == state.taxa;
  }

  // The matrix read again with names that run to their blanks, punctuation
  // and all (names.h): when some names hold punctuation and the rows then
  // read, the names are quoted for NCL, one warning; when they hold it and
  // the rows do not read either way, NCL would report a taxon and a line
  // that are not the fault, so the first such name is.
  bool names_read_to_blank(const BlockState& state, MatrixLayout& layout, std::size_t from,
                           std::size_t to, SymbolUse& use) {
    MatrixLayout whole_names = layout;
    whole_names.names_to_blank = true;
    SymbolUse whole_use;
    UseOfCells cells(text_, whole_names, whole_use);
    const bool read =
        scan_matrix(text_, from, to, whole_names, cells) == kNone && rows_fit(state, cells.rows());
    const std::vector<NameRun>& names = cells.punctuated();
    if (names.empty()) return false;
    const std::string_view first = text_.substr(names.front().at, names.front().length);
    if (!read) {
      throw DataFileError(
          lines_.line_at(names.front().at),
          "the taxon name " + quoted_plain(first) + " holds " +
              quoted_plain(std::string(1, punctuation_in(first))) +
              " and no quotes, where NEXUS ends a name, and the MATRIX reads as NTAX rows of a "
              "name and NCHAR cells neither way: quote the names that hold punctuation");
    }
    for (const NameRun& name : names) edits_.push_back(quoting(text_, name));
    survey_.warnings.push_back(names_read_whole(text_, lines_, distinct(names), "the MATRIX"));
    layout = whole_names;
    use = whole_use;
    return true;
  }

  // Each name once, as it first opens a row.
  std::vector<NameRun> distinct(const std::vector<NameRun>& names) const {
    std::vector<NameRun> once;
    std::unordered_set<std::string_view> seen;
    for (const NameRun& name : names) {
      if (seen.insert(text_.substr(name.at, name.length)).second) once.push_back(name);
    }
    return once;
  }

  // DIMENSIONS [NEWTAXA] [NTAX=n] [NCHAR=c];
  void dimensions(SurveyTokens& tokens, BlockState& state) {
    const std::int64_t line = tokens.line();
    Declared ntax, nchar;
    for (tokens.next(); !tokens.at_command_end(); tokens.next()) {
      Declared* declared = tokens.is("NTAX") ? &ntax : tokens.is("NCHAR") ? &nchar : nullptr;
      if (declared == nullptr) continue;
      tokens.next();
      if (!tokens.is("=")) continue;
      tokens.next();
      // NCL reserves room at each one, so the largest counts.
      const std::uint64_t count = saturated_count(tokens.word());
      if (count > declared->count) *declared = {count, digits_of(tokens.word())};
    }
    check(line, ntax, nchar);
    widest_taxa_ = std::max(widest_taxa_, ntax.count);
    state.characters = static_cast<std::size_t>(nchar.count);
    if (ntax.count != 0) state.taxa = static_cast<std::size_t>(ntax.count);
    if (state.kind == Block::taxa) last_taxa_ = state.taxa;
  }

  // Every taxon needs a name and every cell a symbol, so no readable file
  // declares more taxa, characters or cells than it has bytes. A block that
  // declares no NTAX uses a TAXA block before it: the widest one is assumed.
  void check(std::int64_t line, const Declared& ntax, const Declared& nchar) const {
    const std::string room = "than a file of " + std::to_string(size_) + " bytes can hold";
    if (ntax.count > size_)
      throw DataFileError(line, "DIMENSIONS declares NTAX=" + ntax.text + ", more taxa " + room);
    if (nchar.count > size_) {
      throw DataFileError(line,
                          "DIMENSIONS declares NCHAR=" + nchar.text + ", more characters " + room);
    }
    const std::uint64_t taxa =
        ntax.count != 0 ? ntax.count : std::max<std::uint64_t>(widest_taxa_, 1);
    if (nchar.count != 0 && taxa > size_ / nchar.count) {
      throw DataFileError(line, "DIMENSIONS declares " + std::to_string(taxa) + " taxa of " +
                                    nchar.text + " characters, more cells " + room);
    }
  }

  std::string_view text_;
  const LineIndex& lines_;
  std::size_t size_;
  const std::vector<BlockFault>& faults_;
  NexusSurvey& survey_;
  std::uint64_t widest_taxa_ = 0;
  std::size_t last_taxa_ = 0;  // NTAX of the last TAXA block
  int kept_blocks_ = 0;
  std::vector<TextEdit> edits_;
  std::vector<CellWork> cell_work_;
};

// Once a block is to be weighed, the other character blocks that cannot be:
// those without a MATRIX are skipped, the CONTINUOUS ones listed.
void list_unweighed(NexusSurvey& survey) {
  if (survey.weighed == kNone) return;
  for (SurveyedBlock& block : survey.blocks) {
    if (block.kind != SurveyedBlock::Kind::characters || block.skipped) continue;
    if (!block.has_matrix) {
      block.skipped = true;
      survey.warnings.push_back({block.line, named(block) + " has no MATRIX: it is skipped"});
    } else if (block.continuous) {
      survey.warnings.push_back(
          {block.datatype_line,
           named(block) +
               " is CONTINUOUS, one value a taxon, and is not weighed: the continuous method "
               "needs the measurements of every specimen, as a specimen table gives them"});
    }
  }
}

// The text NCL is to read: the comments mended, the blocks skipped made
// blanks, then the cells mended, then the edits of the commands, all in a
// copy of the file with its lines.
void write_mended(std::string text, const Surveyor& surveyor, NexusSurvey& survey) {
  for (const SurveyedBlock& block : survey.blocks) {
    if (!block.skipped) continue;
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(std::min(block.end, text.size()));
    std::replace_if(
        text.begin() + static_cast<std::ptrdiff_t>(std::min(block.begin, text.size())), end,
        [](char c) { return c != '\n'; }, ' ');
  }
  for (const CellWork& work : surveyor.cell_work()) {
    MendOfCells mend(text, work.layout, work.mends);
    scan_matrix(text, work.from, work.to, work.layout, mend);
  }
  survey.mended = surveyor.edits().empty() ? std::move(text) : with_edits(text, surveyor.edits());
  survey.was_mended = true;
}

}  // namespace

std::string cannot_be_read(const SurveyedBlock& block, std::string_view fault) {
  constexpr std::string_view kNcl = "the NEXUS file cannot be read: ";
  if (fault.substr(0, kNcl.size()) == kNcl) fault.remove_prefix(kNcl.size());
  return named(block) + " cannot be read, and is skipped: " + std::string(fault);
}

NexusSurvey survey_nexus(std::string_view text, const std::vector<BlockFault>& faults) {
  NexusSurvey survey;
  const std::vector<TextEdit> comments = nested_comment_edits(text, survey.warnings);
  std::string commented = comments.empty() ? std::string() : with_edits(text, comments);
  const std::string_view surveyed = comments.empty() ? text : std::string_view(commented);
  const LineIndex lines(surveyed);
  Surveyor surveyor(surveyed, lines, faults, survey);
  with_token(surveyed, [&](NxsToken& token) {
    SurveyTokens tokens(surveyed, token, lines);
    surveyor.run(tokens);
  });
  list_unweighed(survey);
  const bool skipped = std::any_of(survey.blocks.begin(), survey.blocks.end(),
                                   [](const SurveyedBlock& block) { return block.skipped; });
  if (!comments.empty() || skipped || !surveyor.edits().empty() || !surveyor.cell_work().empty())
    write_mended(comments.empty() ? std::string(text) : std::move(commented), surveyor, survey);
  std::stable_sort(survey.warnings.begin(), survey.warnings.end(),
                   [](const Warning& a, const Warning& b) { return a.line < b.line; });
  return survey;
}

}  // namespace taxweight::datafile
