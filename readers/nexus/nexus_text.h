// The bytes of a NEXUS file as the survey before NCL sees them: lines,
// quoted words, comments, and the edits made to the text that NCL reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace taxweight::datafile {

// A change to the text that NCL reads: `erase` bytes at `at` give way to
// `insert`. Neither side holds a line end, so NCL's lines stay the file's.
struct TextEdit {
  std::size_t at = 0;
  std::size_t erase = 0;
  std::string insert;
};

// `text` with `edits` made, in the order of their places; edits at one place
// in the order given. The erased ranges must not overlap.
std::string with_edits(std::string_view text, std::vector<TextEdit> edits);

// The line (from 1) of the byte at `offset`.
std::int64_t line_at(std::string_view text, std::size_t offset);

// The lines of a text, for the line of any byte in logarithmic time: the
// survey asks for many, all over the file. The line ends are found at the
// first question; the text must outlive the index.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text) : text_(text) {}
  std::int64_t line_at(std::size_t offset) const;

 private:
  std::string_view text_;
  mutable std::vector<std::size_t> line_ends_;
  mutable bool indexed_ = false;
};

// No position: what a search that found nothing returns.
inline constexpr std::size_t kNone = std::string_view::npos;

// The ASCII letter in upper case; any other byte as it is.
inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// An ASCII digit.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number that the leading digits of `text` write (after one optional
// '+'), saturated at 2^62, far beyond any count or number a file can
// declare; 0 when there is no digit.
std::uint64_t saturated_count(std::string_view text);

// NEXUS punctuation, ()[]{}/\,;:=*'"`+-<>, which ends an unquoted word.
bool is_nexus_punctuation(char c);

// Space, tab, carriage return or line feed.
bool is_blank(char c);

// Just past the quote that closes the quoted word opening at `at` ('' is a
// quote inside it), or npos when it is not closed.
std::size_t end_of_quoted(std::string_view text, std::size_t at);

// Just past the "]" that closes the comment opening at `at`, comments nested
// in it included, or npos when it is not closed.
std::size_t end_of_comment(std::string_view text, std::size_t at);

// A text of NCL's or of the file as one line of printable characters and
// valid UTF-8, cut when it is long: NCL echoes the bytes it stumbles on.
std::string plain_text(std::string_view text);

// A name or word of the file as a message quotes it: its plain_text in
// quotes, cut as text::quoted_text cuts it.
std::string quoted_plain(std::string_view text);

// A message of NCL's as plain_text gives it, mended where NCL leaves it
// broken: a clause that opens a quote it never closes (NCL's "Expecting data
// for taxon \"" names no taxon) is dropped, and a count run into the word
// after it ("2out of 3 taxa") gets its blank.
std::string ncl_message(std::string_view text);

}  // namespace taxweight::datafile
