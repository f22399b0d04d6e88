// Names made safe for a table on the screen, and cut to a width.
// Tested in tests/text/text_test.cpp, tests/weigh/weigh_test.cpp.
#include "text/name_text.h"

#include <algorithm>

#include "text/utf8.h"

namespace taxweight::text {

namespace {

// The C escape of a character that moves the cursor, or nullptr.
const char* layout_escape(char c) {
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\v': return "\\v";
    case '\f': return "\\f";
    default: return nullptr;
  }
}

void append_octal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// Whether one well-formed UTF-8 sequence is a control character: C0 and DEL
// in one byte, C1 (U+0080 to U+009F) in two.
bool is_control(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
  return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

}  // namespace

std::string shown_name(std::string_view name, bool terminal) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    if (const char* escape = layout_escape(name[at])) {
      out += escape;
      ++at;
      continue;
    }
    const std::size_t length = utf8_length(name, at);
    const std::string_view sequence = name.substr(at, std::max<std::size_t>(length, 1));
    if (terminal && (length == 0 || is_control(sequence))) {
      for (const char byte : sequence) append_octal(out, static_cast<unsigned char>(byte));
    } else {
      out += sequence;
    }
    at += sequence.size();
  }
  return out;
}

CutName cut_name(std::string_view name, std::size_t columns) {
  if (character_count(name) <= columns || columns == 0) return {std::string(name), false};
  // The bytes of the first columns - 1 characters: the ellipsis takes the last.
  std::size_t end = 0;
  for (std::size_t count = 0; end < name.size() && count < columns - 1; ++count) {
    ++end;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
  }
  const std::size_t blank = name.rfind(' ', end);
  if (blank != std::string_view::npos && blank > end / 2) end = blank;
  while (end > 0 && name[end - 1] == ' ') --end;
  return {std::string(name.substr(0, end)) + "\xE2\x80\xA6", true};
}

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string quoted_text(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string out(1, '"');
  std::size_t at = 0;
  while (at < text.size()) {
    // A byte that starts no character is a character of its own.
    const std::size_t length = utf8_length(text, at);
    const std::size_t next = at + std::max<std::size_t>(length, 1);
    if (next > kShown) break;
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 0 || (byte < 0x20 && byte != '\t') || byte == 0x7F) {
      out.push_back('?');
    } else {
      out.append(text.substr(at, length));
    }
    at = next;
  }
  if (at < text.size()) out.append("...");
  out.push_back('"');
  return out;
}

}  // namespace taxweight::text
