// Control characters shown as escapes, by the rule of the text table's names.
// Tested in tests/app/app_test.cpp.
#include "app/terminal_text.h"

#include "text/name_text.h"

namespace taxweight::app {

std::string escaped_for_terminal(std::string_view line) {
  const bool ends_line = !line.empty() && line.back() == '\n';
  if (ends_line) line.remove_suffix(1);
  std::string out = text::shown_name(line, true);
  if (ends_line) out += '\n';
  return out;
}

}  // namespace taxweight::app
