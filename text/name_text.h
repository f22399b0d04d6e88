// Names (of characters, species, files) as the text table and the picture
// show them: made safe for the screen, and cut to a column width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taxweight::text {

// `name` safe to print in an aligned text table. A character that would move
// the cursor (line feed, carriage return, tab, vertical tab, form feed) is
// always written as its C escape, "\n", so that a name holds one line and
// one cell. With `terminal`, every other control character (C0, DEL, C1)
// and every byte of invalid UTF-8 is written as a backslash and three octal
// digits, as ls writes them in its escape style: ESC is "\033", the C1 CSI
// "\302\233". Backslashes themselves are kept: the text is for reading, the
// CSV and JSON keep the bytes.
std::string shown_name(std::string_view name, bool terminal);

// A name cut to at most `columns` characters (of UTF-8, one column each):
// a longer one ends in an ellipsis (U+2026) after its last whole word that
// fits, or, when that word would leave less than half, after the characters
// that fit.
struct CutName {
  std::string shown;
  bool cut = false;
};
CutName cut_name(std::string_view name, std::size_t columns);

// The last component of a path: "bees.csv" for "data/2024/bees.csv".
std::string_view file_name(std::string_view path);

// A name or a cell as a message quotes it: in double quotes, cut after 40
// bytes (at the end of a character) with "..." after them: "Apis mellifera".
// A control character other than the tab (a line break, a carriage return)
// and a byte that starts no UTF-8 character are each shown as "?", so that
// the message is one line of UTF-8 whatever the file holds.
std::string quoted_text(std::string_view text);

}  // namespace taxweight::text
