// NCL's tokenizer as the survey walks it, with the place in the text of
// each word it gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "readers/nexus/nexus_text.h"

class NxsToken;

namespace taxweight::datafile {

// The words of a NEXUS text, one after another, as NCL's reader will see
// them: its tokenizer skips comments and reads quoted words whole.
class SurveyTokens {
 public:
  // `token` reads `text`, whose lines `lines` knows; all outlive this.
  SurveyTokens(std::string_view text, NxsToken& token, const LineIndex& lines)
      : text_(text), token_(token), lines_(lines) {}

  void next();
  // The next word, a command comment [&...] a word too: between blocks, NCL's
  // reader stops at [&LEAVE].
  void next_with_command_comments();
  bool at_end() const;
  bool at_command_end() const { return at_end() || is(";"); }
  // The word, compared as NEXUS compares its keywords, ignoring case.
  bool is(std::string_view keyword) const;
  const std::string& word() const;

  // The first byte of the word in the text, or npos for a quoted word (its
  // bytes are not the word's).
  std::size_t start() const;
  // Just past the word's last byte, or npos.
  std::size_t end() const;
  // The line of the word: of its first byte, or NCL's when that is unknown.
  std::int64_t line() const;
  // Where NCL's tokenizer stands: at most a few bytes past the word.
  std::size_t position() const;

  std::string_view text() const { return text_; }
  const LineIndex& lines() const { return lines_; }

 private:
  std::string_view text_;
  NxsToken& token_;
  const LineIndex& lines_;
};

// Whether `word` is `keyword` in any case.
bool same_keyword(std::string_view word, std::string_view keyword);

}  // namespace taxweight::datafile
