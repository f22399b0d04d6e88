// The bytes of a NEXUS file as the survey before NCL sees them.
// Tested in tests/readers/nexus_reader_test.cpp.
#include "readers/nexus/nexus_text.h"

#include <algorithm>
#include <cstring>

#include "text/name_text.h"
#include "text/utf8.h"

namespace taxweight::datafile {

// One pass over the text, where `from` is the first byte not yet copied or erased. On "abcdef",
// the edits {1, 2, "X"} and {4, 0, "Y"} give "aXdYef".
std::string with_edits(std::string_view text, std::vector<TextEdit> edits) {
  std::stable_sort(edits.begin(), edits.end(),
                   [](const TextEdit& a, const TextEdit& b) { return a.at < b.at; });
  std::size_t grown = 0;
  for (const TextEdit& edit : edits) grown += edit.insert.size();
  std::string edited;
  edited.reserve(text.size() + grown);
  std::size_t from = 0;
  for (const TextEdit& edit : edits) {
    // An edit placed past the end lands at the end. `from` never exceeds the size, which both this
    // clamp and substr need.
    const std::size_t at = std::clamp(edit.at, from, text.size());
    edited.append(text.substr(from, at - from));
    edited += edit.insert;
    from = std::min(text.size(), at + edit.erase);
  }
  edited.append(text.substr(from));
  return edited;
}

std::int64_t line_at(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  return 1 + std::count(before.begin(), before.end(), '\n');
}

std::int64_t LineIndex::line_at(std::size_t offset) const {
  if (!indexed_) {
    for (std::size_t at = text_.find('\n'); at != std::string_view::npos;
         at = text_.find('\n', at + 1))
      line_ends_.push_back(at);
    indexed_ = true;
  }
  const auto before = std::lower_bound(line_ends_.begin(), line_ends_.end(), offset);
  return 1 + (before - line_ends_.begin());
}

bool is_nexus_punctuation(char c) {
  // strchr also matches the terminating null of its list, so '\0' must be ruled out first.
  return c != '\0' && std::strchr("()[]{}/\\,;:=*'\"`+-<>", c) != nullptr;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::uint64_t saturated_count(std::string_view text) {
  constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint64_t count = 0;
  for (const char c : text) {
    if (!is_digit(c)) break;
    // Testing before multiplying keeps the product within 64 bits; once saturated, the count stays
    // so whatever digits follow.
    count =
        count >= kSaturated / 10 ? kSaturated : count * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return count;
}

// In 'a''b' opening at 0, the pair at 2 and 3 is stepped over and the quote at 5 closes, giving 6.
std::size_t end_of_quoted(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] != '\'') continue;
    if (at + 1 < text.size() && text[at + 1] == '\'') {
      ++at;
    } else {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

// `at` must stand on a "[": a "]" met at depth 0 would wrap the unsigned depth. "[a[b]c]" returns
// 7.
std::size_t end_of_comment(std::string_view text, std::size_t at) {
  std::size_t depth = 0;
  for (; at < text.size(); ++at) {
    if (text[at] == '[') {
      ++depth;
    } else if (text[at] == ']' && --depth == 0) {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

std::string plain_text(std::string_view text) {
  constexpr std::size_t kLongestQuotedText = 400;  // a message stays one readable line
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Checked between whole characters, so the cut never splits a UTF-8 sequence; the result may
    // run slightly past the limit.
    if (plain.size() >= kLongestQuotedText) {
      plain += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (is_blank(text[at])) {
      if (!plain.empty() && plain.back() != ' ') plain += ' ';
    } else if (byte >= 0x80) {
      // Length 0 marks an invalid sequence: one byte becomes "?" and reading resumes at the next.
      const std::size_t length = text::utf8_length(text, at);
      plain += length == 0 ? std::string_view("?") : text.substr(at, length);
      if (length > 0) at += length - 1;
    } else {
      plain += (byte < 0x20 || byte == 0x7F) ? '?' : text[at];
    }
  }
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  return plain;
}

std::string ncl_message(std::string_view text) {
  std::string message = plain_text(text);
  for (std::size_t at = message.find("out of"); at != std::string::npos;
       at = message.find("out of", at + 1)) {
    // The increment keeps `at` on the shifted "out of", so the search moves on past it.
    if (at > 0 && is_digit(message[at - 1])) message.insert(at++, 1, ' ');
  }
  // An odd number of quotes means one is unclosed, taken to be the last.
  if (std::count(message.begin(), message.end(), '"') % 2 == 0) return message;
  const std::size_t quote = message.rfind('"');
  // `Bad row. Expecting data for taxon "` is cut back to `Bad row.`
  const std::size_t clause = message.find_last_of(".:)", quote);
  // With no clause before it, only the quote itself goes.
  message.erase(clause == std::string::npos ? quote : clause + 1,
                clause == std::string::npos ? 1 : std::string::npos);
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return message;
}

std::string quoted_plain(std::string_view text) { return text::quoted_text(plain_text(text)); }

}  // namespace taxweight::datafile
