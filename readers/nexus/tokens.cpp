// NCL's tokenizer as the survey walks it.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/tokens.h"

#include <ncl.h>

#include <algorithm>

#include "readers/nexus/nexus_text.h"

namespace taxweight::datafile {

namespace {}  // namespace

bool same_keyword(std::string_view word, std::string_view keyword) {
  return word.size() == keyword.size() &&
         std::equal(word.begin(), word.end(), keyword.begin(),
                    [](char a, char b) { return upper(a) == upper(b); });
}

void SurveyTokens::next() { token_.GetNextToken(); }

void SurveyTokens::next_with_command_comments() {
  token_.SetLabileFlagBit(NxsToken::saveCommandComments);
  token_.GetNextToken();
}

bool SurveyTokens::at_end() const { return token_.AtEOF() && token_.GetTokenLength() == 0; }

bool SurveyTokens::is(std::string_view keyword) const { return same_keyword(word(), keyword); }

const std::string& SurveyTokens::word() const { return token_.GetTokenReference(); }

std::size_t SurveyTokens::position() const {
  const auto position = static_cast<std::streamoff>(token_.GetFilePosition());
  return position > 0 ? std::min(static_cast<std::size_t>(position), text_.size()) : 0;
}

// NCL stands past the character that ended the word (a blank, or a
// punctuation mark it keeps for the next word), or right past a word of
// punctuation; at the end of the text one byte short of that.
std::size_t SurveyTokens::start() const {
  const std::string& w = word();
  const std::size_t at = position() + 1;
  if (w.empty()) return std::string_view::npos;
  const bool punctuation = w.size() == 1 && is_nexus_punctuation(w[0]);
  static constexpr std::size_t kAfterPunctuation[] = {1, 2, 0, 0};
  static constexpr std::size_t kAfterWord[] = {2, 1, 3, 0};
  for (const std::size_t before : punctuation ? kAfterPunctuation : kAfterWord) {
    if (at < w.size() + before) continue;
    const std::size_t from = at - w.size() - before;
    if (text_.substr(from, w.size()) == w) return from;
  }
  return std::string_view::npos;
}

std::size_t SurveyTokens::end() const {
  const std::size_t from = start();
  return from == std::string_view::npos ? from : from + word().size();
}

std::int64_t SurveyTokens::line() const {
  const std::size_t from = start();
  if (from != std::string_view::npos) return lines_.line_at(from);
  const long line = token_.GetFileLine();
  return line > 0 ? line : 0;
}

}  // namespace taxweight::datafile
