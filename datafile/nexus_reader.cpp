// NEXUS matrices through the NEXUS Class Library.
//
// NCL reads the file; this file guards it and turns its blocks into a Study.
// Before NCL sees the bytes, a survey walks them with NCL's own tokenizer as
// NCL's reader will: it checks the header, the dimensions each TAXA, DATA and
// CHARACTERS block declares (NCL reserves room for NTAX taxa and NCHAR cells
// a row as soon as it reads them, so a claim the file is too short to hold
// must stop here), the few constructs that NCL 2.1 cannot survive (it fails
// its own checks and ends the program, or loses memory), and whether the
// first character block is CONTINUOUS. NCL then parses the whole file with
// every message of its own silenced; any exception it throws becomes a
// DataFileError with its line.
#include "datafile/nexus_reader.h"

#include <ncl.h>
#include <nxspublicblocks.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <istream>
#include <new>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/data_file_error.h"
#include "datafile/file_head.h"
#include "datafile/utf8.h"

// NCL checks its own state with NCL_ASSERT, and its handler of a failed
// check writes to standard error and ends the program; hostile files reach
// some of those checks. The archive linked has NCL's handler weak
// (datafile/CMakeLists.txt), so this one is the program's: the failed check
// ends the parse with an exception, which read_nexus turns into a
// DataFileError.
namespace {
constexpr const char* kNclCheckFailed = "NCL's internal check failed";
}  // namespace

void ncl_assertion_failed(char const* expr, char const* function, char const* /*file*/,
                          long /*line*/) {
  throw NxsException(std::string(kNclCheckFailed) + " (" + (expr ? expr : "?") + " in " +
                     (function ? function : "?") + ")");
}

namespace taxweight::datafile {
namespace {

// A message stays one readable line.
constexpr std::size_t kLongestQuotedText = 400;

// The caller's bytes as a stream buffer, so that NCL reads them in place
// rather than from a copy.
class ViewBuffer final : public std::streambuf {
 public:
  explicit ViewBuffer(std::string_view bytes) {
    char* first = const_cast<char*>(bytes.data());  // only ever read: the get area
    setg(first, first, first + bytes.size());
  }

 protected:
  // Where NCL's tokenizer is (tellg), for the survey's look at a matrix.
  pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode) override {
    if (way != std::ios_base::cur || offset != 0) return pos_type(off_type(-1));
    return pos_type(gptr() - eback());
  }
};

// PublicNexusReader that says nothing: no status lines ("storing read
// block"), no notices of skipped blocks and no warnings on either standard
// stream. Warnings NCL takes for almost certainly wrong content still end
// the parse, as NCL's own readers do; milder ones are let through. Only
// TAXA, DATA and CHARACTERS blocks are read: every other block (TREES,
// ASSUMPTIONS, SETS, MESQUITE, PAUP, ...) is skipped to its END unparsed.
class QuietReader final : public PublicNexusReader {
 public:
  QuietReader()
      : PublicNexusReader(NEXUS_TAXA_BLOCK_BIT | NEXUS_CHARACTERS_BLOCK_BIT,
                          NxsReader::IGNORE_WARNINGS) {
    SetWarningOutputLevel(NxsReader::SUPPRESS_WARNINGS_LEVEL);
    // No DATATYPE=MIXED, and symbols added to DNA or PROTEIN stay in that
    // datatype: NCL's mixed-datatype code fails its own checks on bad input.
    for (NxsCharactersBlock* block :
         {GetCharactersBlockTemplate(), static_cast<NxsCharactersBlock*>(GetDataBlockTemplate())}) {
      block->SetSupportMixedDatatype(false);
      block->SetConvertAugmentedToMixed(false);
    }
  }
  ~QuietReader() override { DeleteBlocksFromFactories(); }
  QuietReader(const QuietReader&) = delete;
  QuietReader& operator=(const QuietReader&) = delete;

  void statusMessage(const std::string&) const override {}
  void SkippingBlock(NxsString) override {}
  void SkippingDisabledBlock(NxsString) override {}
  void NexusWarn(const std::string& message, NxsWarnLevel level, file_pos pos, long line,
                 long column) override {
    if (level >= PROBABLY_INCORRECT_CONTENT_WARNING) throw NxsException(message, pos, line, column);
  }
};

// NCL's text as one line of printable characters and valid UTF-8, cut when
// it is long: NCL echoes the bytes it stumbles on.
std::string plain_text(std::string_view text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (plain.size() >= kLongestQuotedText) {
      plain += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t') {
      if (!plain.empty() && plain.back() != ' ') plain += ' ';
    } else if (byte >= 0x80) {
      const std::size_t length = utf8_length(text, at);
      plain += length == 0 ? std::string_view("?") : text.substr(at, length);
      if (length > 0) at += length - 1;
    } else {
      plain += (byte < 0x20 || byte == 0x7F) ? '?' : text[at];
    }
  }
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  return plain;
}

std::int64_t line_of(long ncl_line) { return ncl_line > 0 ? ncl_line : 0; }

// ---------------------------------------------------------------------------
// The survey before NCL parses.

// What the survey learns of the file.
struct Survey {
  std::int64_t first_block_line = 0;       // the BEGIN of the first DATA or CHARACTERS block
  std::int64_t first_continuous_line = 0;  // its DATATYPE=CONTINUOUS, if it has one
  // The semicolons that end a STATELABELS command right after a state name.
  std::vector<std::size_t> statelabels_ends;
};

bool is_character_block(const NxsToken& token) {
  return token.Equals("DATA") || token.Equals("CHARACTERS");
}

// The count NCL would read from `text` (its leading digits), saturated far
// beyond any size a file can have; 0 when it is no count at all.
std::uint64_t declared_count(std::string_view text) {
  constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint64_t count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    count =
        count >= kSaturated / 10 ? kSaturated : count * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return count;
}

// The leading digits of `text`, as a message shows a declared count.
std::string digits_of(std::string_view text) {
  constexpr std::size_t kShown = 20;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  text = text.substr(0, std::min(text.find_first_not_of("0123456789"), text.size()));
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  return text.size() > kShown ? std::string(text.substr(0, kShown)) + "..." : std::string(text);
}

// Walks the file as NCL's reader does: BEGIN and END between blocks, and
// inside a block one command after another, each up to its semicolon. It
// looks into the commands of TAXA, DATA and CHARACTERS blocks that make NCL
// reserve memory or that NCL handles badly.
class Surveyor {
 public:
  explicit Surveyor(std::string_view text) : text_(text), size_(text.size()) {}

  void run(NxsToken& token) {
    for (next(token); !at_end(token); next(token)) {
      if (token.Equals("BEGIN")) block(token);
    }
  }
  const Survey& survey() const { return survey_; }

 private:
  enum class Block { other, taxa, first_characters, later_characters };

  static void next(NxsToken& token) { token.GetNextToken(); }
  static bool at_end(NxsToken& token) { return token.AtEOF() && token.GetTokenLength() == 0; }
  static bool at_command_end(NxsToken& token) { return at_end(token) || token.Equals(";"); }
  static void skip_command(NxsToken& token) {
    while (!at_command_end(token)) next(token);
  }

  // BEGIN name; command; ... END;  From the block's name to its END.
  void block(NxsToken& token) {
    next(token);  // the block's name
    Block kind = Block::other;
    if (token.Equals("TAXA")) {
      kind = Block::taxa;
    } else if (is_character_block(token)) {
      kind = survey_.first_block_line == 0 ? Block::first_characters : Block::later_characters;
      if (kind == Block::first_characters) survey_.first_block_line = line_of(token.GetFileLine());
    }
    // NCL compares each block it keeps with every one before it: the time
    // grows with the square of their number (20,000 take a minute).
    if (kind != Block::other && ++kept_blocks_ > kMostBlocks) {
      throw DataFileError(line_of(token.GetFileLine()), "the file has more than " +
                                                            std::to_string(kMostBlocks) +
                                                            " TAXA, DATA and CHARACTERS blocks");
    }
    bool dimensions_read = false;
    for (next(token); !at_end(token); next(token)) {
      if (token.Equals(";")) continue;  // after the block's name, or an empty command
      if (token.Equals("END") || token.Equals("ENDBLOCK")) return;
      if (kind == Block::other) {
        skip_command(token);
      } else {
        command(token, kind, dimensions_read);
      }
    }
  }

  // One command of a TAXA, DATA or CHARACTERS block, up to its semicolon.
  void command(NxsToken& token, Block kind, bool& dimensions_read) {
    const std::int64_t line = line_of(token.GetFileLine());
    if (token.Equals("DIMENSIONS")) {
      // A second one makes NCL drop the taxa of the first without freeing them.
      if (dimensions_read) throw DataFileError(line, "the block has a second DIMENSIONS command");
      dimensions_read = true;
      dimensions(token, line);
    } else if (kind == Block::taxa) {
      skip_command(token);
    } else if (token.Equals("LINK") && dimensions_read) {
      // NCL would drop the taxa that DIMENSIONS made ready without freeing them.
      throw DataFileError(line, "LINK comes after the block's DIMENSIONS");
    } else if (token.Equals("ELIMINATE") && !dimensions_read) {
      // NCL takes the number of characters for granted there.
      throw DataFileError(line, "ELIMINATE comes before the block's DIMENSIONS");
    } else if (token.Equals("FORMAT")) {
      format(token, kind == Block::first_characters);
    } else if (token.Equals("STATELABELS")) {
      statelabels(token);
    } else if (token.Equals("MATRIX")) {
      matrix(token);
    } else {
      skip_command(token);
    }
  }

  // STATELABELS 1 small large, 2 black red;  NCL 2.1 reads the last list on
  // past its semicolon unless a comma comes before it: the semicolons that
  // need one are kept, and the text NCL reads gets it.
  void statelabels(NxsToken& token) {
    bool after_comma = true;  // an empty command needs none
    for (next(token); !at_command_end(token); next(token)) after_comma = token.Equals(",");
    if (after_comma || at_end(token)) return;
    const auto position = static_cast<std::streamoff>(token.GetFilePosition());
    std::size_t at = position > 0 ? std::min(static_cast<std::size_t>(position), size_) : 0;
    while (at > 0 && text_[at - 1] != ';') --at;
    if (at > 0) survey_.statelabels_ends.push_back(at - 1);
  }

  // MATRIX ...;  NCL reads a quoted cell that opens with ( or { as a set of
  // states and takes its closing bracket for granted. Unquoted, a bracket is
  // a token of its own, so a longer token that opens with one was quoted.
  void matrix(NxsToken& token) const {
    const auto first = static_cast<std::streamoff>(token.GetFilePosition());
    for (next(token); !at_command_end(token); next(token)) {
      const std::string& text = token.GetTokenReference();
      if (text.size() < 2 || (text.front() != '(' && text.front() != '{')) continue;
      if (text.back() == (text.front() == '(' ? ')' : '}')) continue;
      throw DataFileError(line_of(token.GetFileLine()),
                          "the MATRIX has a quoted set of states that is not closed: " +
                              plain_text(text.substr(0, 40)));
    }
    // NCL's position can be one past the character that ended the word
    // MATRIX; a matrix the text ends in runs to its end.
    std::size_t from = first > 0 ? static_cast<std::size_t>(first) : 0;
    if (from > 0 && from <= text_.size() && text_[from - 1] != 'X' && text_[from - 1] != 'x')
      --from;
    const auto semicolon = static_cast<std::streamoff>(token.GetFilePosition());
    const std::size_t to = at_end(token) || semicolon < 0
                               ? text_.size()
                               : std::min(text_.size(), static_cast<std::size_t>(semicolon) + 1);
    if (from < to && to <= text_.size()) check_parentheses(text_, from, to);
  }

  // An empty comment inside ( ) of a matrix fails an assertion of NCL's
  // tokenizer, which ends the program. Any comment there is an error for
  // NCL anyway; this one is refused before NCL meets it. The bytes are
  // walked past quoted names and the other comments.
  static void check_parentheses(std::string_view text, std::size_t from, std::size_t to) {
    int open = 0, comments = 0;
    // NCL reads a ( ) set up to its closing bracket, past the semicolon.
    for (std::size_t at = from; at < text.size() && (at < to || open > 0); ++at) {
      const char c = text[at];
      if (comments > 0) {
        comments += c == '[' ? 1 : c == ']' ? -1 : 0;
      } else if (c == '\'') {
        at = skip_quoted(text, at);
      } else if (c == '[') {
        if (open > 0 && at + 1 < text.size() && text[at + 1] == ']') {
          const auto line =
              1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
          throw DataFileError(line,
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

  // The index of the quote that closes the quoted text opening at `at`
  // ('' is a quote inside it), or the end.
  static std::size_t skip_quoted(std::string_view text, std::size_t at) {
    for (++at; at < text.size(); ++at) {
      if (text[at] != '\'') continue;
      if (at + 1 < text.size() && text[at + 1] == '\'') {
        ++at;
      } else {
        return at;
      }
    }
    return text.size();
  }

  // A count as DIMENSIONS declares it, and its text for the message.
  struct Declared {
    std::uint64_t count = 0;
    std::string text;
  };

  // DIMENSIONS [NEWTAXA] [NTAX=n] [NCHAR=c];
  void dimensions(NxsToken& token, std::int64_t line) {
    Declared ntax, nchar;
    for (next(token); !at_command_end(token); next(token)) {
      Declared* declared = token.Equals("NTAX") ? &ntax : token.Equals("NCHAR") ? &nchar : nullptr;
      if (declared == nullptr) continue;
      next(token);
      if (!token.Equals("=")) continue;
      next(token);
      // NCL reserves room at each one, so the largest counts.
      const std::uint64_t count = declared_count(token.GetTokenReference());
      if (count > declared->count) *declared = {count, digits_of(token.GetTokenReference())};
    }
    check(line, ntax, nchar);
    widest_taxa_ = std::max(widest_taxa_, ntax.count);
  }

  // FORMAT DATATYPE=... SYMBOLS=... MISSING=... ...;  NCL looks its state
  // symbols up in a table indexed by the char, so a byte outside printable
  // ASCII there indexes out of it.
  void format(NxsToken& token, bool first_block) {
    for (next(token); !at_command_end(token); next(token)) {
      const std::string& text = token.GetTokenReference();
      if (std::any_of(text.begin(), text.end(), [](char c) { return c < ' ' || c > '~'; })) {
        throw DataFileError(
            line_of(token.GetFileLine()),
            "the FORMAT command has a character outside printable ASCII: state symbols must be "
            "ASCII characters");
      }
      if (!token.Equals("DATATYPE")) continue;
      next(token);
      if (!token.Equals("=")) continue;
      next(token);
      if (first_block && token.Equals("CONTINUOUS"))
        survey_.first_continuous_line = line_of(token.GetFileLine());
    }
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

  static constexpr int kMostBlocks = 1000;

  std::string_view text_;
  std::size_t size_;
  std::uint64_t widest_taxa_ = 0;
  int kept_blocks_ = 0;
  Survey survey_;
};

// The text without a UTF-8 byte-order mark, after checking that it opens
// with #NEXUS.
std::string_view nexus_text(std::string_view content) {
  const FileHead head = sniff_head(content);
  if (head.byte_order_mark) content.remove_prefix(kByteOrderMark.size());
  if (head.nexus) return content;
  if (content.empty()) throw DataFileError(0, "the file is empty");
  const std::size_t at = head.nexus_at - (head.byte_order_mark ? kByteOrderMark.size() : 0);
  const std::int64_t line =
      at >= content.size()
          ? 0
          : 1 + std::count(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(at),
                           '\n');
  throw DataFileError(line, "not a NEXUS file: it does not start with #NEXUS");
}

// ---------------------------------------------------------------------------
// From NCL's blocks to the study.

// True when NCL's label is a real one: it gives a blank for none.
bool has_label(const std::string& label) {
  return label.find_first_not_of(' ') != std::string::npos;
}

// The state of one cell, as an index into the mapper's states, or kMissing
// for missing data, a gap, and polymorphic or uncertain cells.
std::int32_t state_of_cell(const NxsDiscreteDatatypeMapper& mapper, NxsDiscreteStateCell code,
                           std::int32_t states) {
  if (code >= 0 && code < states) return code;  // NCL codes its fundamental states 0 .. n - 1
  if (code < 0) return DiscreteData::kMissing;  // missing or gap
  // A higher code is a set of states, or an equate that names one state.
  const std::set<NxsDiscreteStateCell>& set = mapper.GetStateSetForCode(code);
  if (set.size() == 1 && *set.begin() >= 0 && *set.begin() < states) return *set.begin();
  return DiscreteData::kMissing;
}

std::string state_name(const NxsCharactersBlock& block, const NxsDiscreteDatatypeMapper& mapper,
                       unsigned character, std::int32_t state) {
  const std::string label = block.GetStateLabel(character, static_cast<unsigned>(state));
  if (has_label(label)) return label;
  const std::string symbols = mapper.GetSymbols();
  const auto at = static_cast<std::size_t>(state);
  return at < symbols.size() ? std::string(1, symbols[at]) : std::to_string(state);
}

Character character_of(const NxsCharactersBlock& block, unsigned character, std::size_t species) {
  Character result;
  const std::string label = block.GetCharLabel(character);
  result.name = has_label(label) ? label : "char " + std::to_string(character + 1);
  const NxsDiscreteDatatypeMapper* mapper = block.GetDatatypeMapperForChar(character);
  if (mapper == nullptr) throw DataFileError(0, "NCL gave no states for " + result.name);
  const auto states = static_cast<std::int32_t>(mapper->GetNumStates());

  // The cells as NCL's state indices first; then only the states observed,
  // in symbol order, renumbered.
  std::vector<std::int32_t> cells(species, DiscreteData::kMissing);
  std::vector<std::int32_t> renumbered(static_cast<std::size_t>(states), DiscreteData::kMissing);
  for (std::size_t taxon = 0; taxon < species; ++taxon) {
    const NxsDiscreteStateRow& row = block.GetDiscreteMatrixRow(static_cast<unsigned>(taxon));
    if (character >= row.size()) continue;  // a taxon without a row
    cells[taxon] = state_of_cell(*mapper, row[character], states);
    if (cells[taxon] != DiscreteData::kMissing)
      renumbered[static_cast<std::size_t>(cells[taxon])] = 0;
  }
  for (std::int32_t state = 0; state < states; ++state) {
    auto& index = renumbered[static_cast<std::size_t>(state)];
    if (index == DiscreteData::kMissing) continue;
    index = static_cast<std::int32_t>(result.discrete.states.size());
    result.discrete.states.push_back(state_name(block, *mapper, character, state));
  }
  for (std::int32_t& cell : cells) {
    if (cell != DiscreteData::kMissing) cell = renumbered[static_cast<std::size_t>(cell)];
  }
  result.discrete.state_of = std::move(cells);
  return result;
}

std::string block_name(const NxsCharactersBlock& block) {
  if (!block.IsAutoGeneratedTitle()) return "\"" + plain_text(block.GetTitle()) + "\"";
  return "the " + std::string(block.GetID()) + " block";
}

Study study_of(QuietReader& reader, const Survey& survey) {
  const unsigned blocks = reader.GetNumCharactersBlocks(nullptr);
  if (blocks == 0)
    throw DataFileError(0, "the NEXUS file has no DATA or CHARACTERS block: no character to weigh");
  const NxsCharactersBlock& block = *reader.GetCharactersBlock(nullptr, 0);
  const NxsTaxaBlockAPI* taxa = block.GetTaxaBlockPtr(nullptr);
  const unsigned species = taxa == nullptr ? 0 : taxa->GetNTax();
  if (species == 0) throw DataFileError(survey.first_block_line, "the character block has no taxa");
  if (block.GetNChar() == 0 || block.GetNumMatrixRows() == 0) {
    throw DataFileError(survey.first_block_line,
                        "the character block has no characters (no MATRIX)");
  }

  Study study;
  study.species.reserve(species);
  for (unsigned taxon = 0; taxon < species; ++taxon)
    study.species.push_back(taxa->GetTaxonLabel(taxon));
  study.characters.reserve(block.GetNChar());
  for (unsigned character = 0; character < block.GetNChar(); ++character) {
    study.characters.push_back(character_of(block, character, study.species.size()));
  }
  if (blocks > 1) {
    study.notes.push_back(std::to_string(blocks) + " character blocks: only the first (" +
                          block_name(block) + ") is weighed");
  }
  return study;
}

void reject_continuous(const Survey& survey) {
  if (survey.first_continuous_line == 0) return;
  throw DataFileError(
      survey.first_continuous_line,
      "the character block is CONTINUOUS, one value a taxon: the continuous method needs the "
      "measurements of every specimen, so give them as a specimen table, one row per specimen "
      "and a column per measurement: taxweight weigh specimens.csv");
}

// Runs `step` on NCL's tokenizer over `text`. NCL's exceptions become a
// DataFileError at NCL's line or, where NCL gives none, at the line its
// tokenizer had reached.
template <typename Step>
void with_token(std::string_view text, Step step) {
  ViewBuffer bytes(text);
  std::istream stream(&bytes);
  NxsToken token(stream);
  try {
    step(token);
  } catch (const NxsException& error) {
    std::string message = "the NEXUS file cannot be read: " + plain_text(error.msg);
    throw DataFileError(error.line > 0 ? error.line : line_of(token.GetFileLine()), message);
  }
}

// `text` with a comma before each of the semicolons at `ends` (in order); a
// comma adds no line, so NCL's lines stay those of the file.
std::string with_commas(std::string_view text, const std::vector<std::size_t>& ends) {
  std::string patched;
  patched.reserve(text.size() + ends.size());
  std::size_t from = 0;
  for (const std::size_t at : ends) {
    patched.append(text.substr(from, at - from));
    patched += ',';
    from = at;
  }
  patched.append(text.substr(from));
  return patched;
}

Study read_checked(std::string_view text) {
  Surveyor surveyor(text);
  with_token(text, [&](NxsToken& token) { surveyor.run(token); });
  reject_continuous(surveyor.survey());
  const std::vector<std::size_t>& ends = surveyor.survey().statelabels_ends;
  const std::string patched = ends.empty() ? std::string() : with_commas(text, ends);
  const std::string_view read = ends.empty() ? text : std::string_view(patched);
  QuietReader reader;
  Study study;
  with_token(read, [&](NxsToken& token) {
    reader.Execute(token);
    study = study_of(reader, surveyor.survey());
  });
  return study;
}

}  // namespace

Study read_nexus(std::string_view content) {
  const std::string_view text = nexus_text(content);
  try {
    return read_checked(text);
  } catch (const DataFileError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw DataFileError(0, "the NEXUS file is too large to read in the memory there is");
  } catch (const std::exception& error) {
    throw DataFileError(0, "the NEXUS file cannot be read: " + plain_text(error.what()));
  } catch (...) {  // NCL throws a few classes of its own outside std::exception
    throw DataFileError(0, "the NEXUS file cannot be read: it is not valid NEXUS");
  }
}

}  // namespace taxweight::datafile
