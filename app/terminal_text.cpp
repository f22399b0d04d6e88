// Control characters shown as escapes.
#include "app/terminal_text.h"

#include "datafile/utf8.h"

namespace taxweight::app {

namespace {

void append_escape(std::string& out, unsigned char byte) {
  static constexpr std::string_view kLetters = "abtnvfr";  // for the bytes 7 to 13
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kLetters[byte - 7u];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7u));
  out += static_cast<char>('0' + (byte & 7u));
}

// Whether the well-formed sequence of `length` bytes at `at` is shown as it is.
bool printable(std::string_view text, std::size_t at, std::size_t length) {
  const auto first = static_cast<unsigned char>(text[at]);
  if (length == 1) return first >= 0x20 && first != 0x7F;
  // U+0080 to U+009F are the two bytes C2 80 to C2 9F.
  return !(length == 2 && first == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
}

}  // namespace

std::string escaped_for_terminal(std::string_view line) {
  const bool ends_line = !line.empty() && line.back() == '\n';
  if (ends_line) line.remove_suffix(1);
  std::string out;
  out.reserve(line.size() + 1);
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t length = datafile::utf8_length(line, at);
    if (length > 0 && printable(line, at, length)) {
      out.append(line.substr(at, length));
      at += length;
      continue;
    }
    // An ill-formed byte alone, or each byte of a control character.
    const std::size_t end = at + (length == 0 ? 1 : length);
    for (; at < end; ++at) append_escape(out, static_cast<unsigned char>(line[at]));
  }
  if (ends_line) out += '\n';
  return out;
}

}  // namespace taxweight::app
