// Text from a data file or a command line, made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace taxweight::app {

// `line` with every byte a terminal could take for a command shown as an
// escape, as the text table shows names on a terminal (text::shown_name):
// \n \r \t \v \f, and the other control characters (C0, DEL and the C1
// range U+0080 to U+009F) and every byte outside well-formed UTF-8 as an
// octal \ooo per byte, as ls shows such names. A line feed that ends the
// line is kept as it is.
std::string escaped_for_terminal(std::string_view line);

}  // namespace taxweight::app
