// Text from a data file or a command line, made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace taxweight::app {

// `line` with every byte a terminal could take for a command shown as an
// escape, as ls shows such names: the control characters (C0, DEL and the
// C1 range U+0080 to U+009F) and every byte outside well-formed UTF-8, as
// \a \b \t \n \v \f \r or an octal \ooo per byte. A line feed that ends the
// line is kept as it is.
std::string escaped_for_terminal(std::string_view line);

}  // namespace taxweight::app
