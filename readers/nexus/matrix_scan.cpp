// The cells of a MATRIX command, found in its bytes.
//
// NCL reads a row as its taxon's name (a quoted word, or a word up to a
// blank or a punctuation mark) and then NCHAR cells: one symbol each, or a
// ( ) or { } set, with blanks and comments anywhere between them. An
// interleaved matrix comes in pages in which each line holds a part of one
// row, after its name. The scan follows that much and no more: whatever
// else it meets, it leaves to NCL.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/matrix_scan.h"

#include <string>
#include <unordered_map>

#include "readers/nexus/names.h"
#include "readers/nexus/nexus_text.h"

namespace taxweight::datafile {
namespace {

constexpr std::size_t kLost = std::string_view::npos;

class Scanner {
 public:
  Scanner(std::string_view text, std::size_t from, std::size_t to, const MatrixLayout& layout,
          CellVisitor& visitor)
      : text_(text.substr(0, to)), at_(from), layout_(layout), visitor_(visitor) {}

  std::size_t run() {
    if (layout_.characters == 0) return at_;
    if (layout_.interleave) return layout_.labels ? pages() : at_;
    return rows();
  }

 private:
  bool more() const { return at_ < text_.size(); }

  // Past blanks and comments; in a page, not past the end of the line.
  bool skip(bool within_line) {
    while (more()) {
      const char c = text_[at_];
      if (c == '\n' && within_line) return true;
      if (is_blank(c)) {
        ++at_;
      } else if (c == '[') {
        const std::size_t end = end_of_comment(text_, at_);
        if (end == kLost) return false;
        at_ = end;
      } else {
        return true;
      }
    }
    return true;
  }

  // The name that opens a row, as a key that matches its other pages: NCL
  // takes an underscore for a blank and ignores case.
  bool name(std::string* key) {
    const std::size_t from = at_;
    if (text_[at_] == '\'') {
      const std::size_t end = end_of_quoted(text_, at_);
      if (end == kLost) return false;
      at_ = end;
    } else {
      if (layout_.names_to_blank) {
        at_ = end_of_name_run(text_, at_, text_.size());
      } else {
        while (more() && !is_blank(text_[at_]) && !is_nexus_punctuation(text_[at_])) ++at_;
      }
      if (at_ == from) return false;
      visitor_.name(from, at_ - from);
    }
    if (key != nullptr) {
      key->clear();
      for (std::size_t i = from; i < at_; ++i) {
        const char c = text_[i];
        *key += c == '_' ? ' ' : (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      }
    }
    return true;
  }

  bool cell(std::size_t character, std::size_t row) {
    MatrixCell found{at_, 1, character, row};
    const char c = text_[at_];
    if (character < layout_.continuous.size() && layout_.continuous[character]) {
      found.length = continuous_cell_length(text_, at_, text_.size(), layout_.missing, layout_.gap);
    } else if (c == '(' || c == '{') {
      const std::size_t close = text_.find(c == '(' ? ')' : '}', at_);
      found.length = close == kLost ? 0 : close + 1 - at_;
    } else if (c == ')' || c == '}' || c == '\'' || c == ';') {
      found.length = 0;
    }
    if (found.length == 0) return false;
    visitor_.cell(found);
    at_ += found.length;
    return true;
  }

  // Each row whole: its name, then NCHAR cells over as many lines as it takes.
  std::size_t rows() {
    for (std::size_t row = 0;; ++row) {
      if (!skip(false)) return at_;
      if (!more()) return kLost;
      if (layout_.labels && !name(nullptr)) return at_;
      for (std::size_t character = 0; character < layout_.characters; ++character) {
        if (!skip(false) || !more() || !cell(character, row)) return at_;
      }
    }
  }

  // Pages: each line a name and the next cells of that row.
  std::size_t pages() {
    struct Filled {
      std::size_t row = 0;
      std::size_t characters = 0;
    };
    std::unordered_map<std::string, Filled> filled;
    std::string key;
    for (;;) {
      if (!skip(false)) return at_;
      if (!more()) break;
      if (!name(&key)) return at_;
      const std::size_t rows = filled.size();
      auto [found, added] = filled.try_emplace(key);
      if (added) found->second.row = rows;
      Filled& row = found->second;
      for (;;) {
        if (!skip(true)) return at_;
        if (!more() || text_[at_] == '\n') break;
        if (row.characters == layout_.characters || !cell(row.characters, row.row)) return at_;
        ++row.characters;
      }
    }
    for (const auto& [name, row] : filled) {
      if (row.characters != layout_.characters) return text_.size();
    }
    return kLost;
  }

  std::string_view text_;
  std::size_t at_;
  const MatrixLayout& layout_;
  CellVisitor& visitor_;
};

std::size_t digits(std::string_view text, std::size_t at, std::size_t to) {
  std::size_t count = 0;
  while (at + count < to && is_digit(text[at + count])) ++count;
  return count;
}

}  // namespace

std::size_t scan_matrix(std::string_view text, std::size_t from, std::size_t to,
                        const MatrixLayout& layout, CellVisitor& visitor) {
  if (from > to || to > text.size()) return from;
  return Scanner(text, from, to, layout, visitor).run();
}

// [+-] digits [. digits] [e [+-] digits], with a digit before or after the
// point; else the missing or the gap symbol.
std::size_t continuous_cell_length(std::string_view text, std::size_t at, std::size_t to,
                                   char missing, char gap) {
  if (at >= to) return 0;
  std::size_t end = at;
  if (text[end] == '+' || text[end] == '-') ++end;
  std::size_t whole = digits(text, end, to);
  end += whole;
  if (end < to && text[end] == '.') {
    const std::size_t fraction = digits(text, end + 1, to);
    whole += fraction;
    end += 1 + fraction;
  }
  if (whole == 0) return text[at] == missing || (gap != '\0' && text[at] == gap) ? 1 : 0;
  if (end < to && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < to && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t count = digits(text, exponent, to);
    if (count > 0) end = exponent + count;
  }
  return end - at;
}

}  // namespace taxweight::datafile
