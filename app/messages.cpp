// Messages on standard error, and the last check of standard output.
// Tested in tests/app/app_test.cpp.
#include "app/messages.h"

#include <cstring>
#include <string>

#include "app/terminal_text.h"

namespace taxweight::app {

void say(const Streams& streams, std::string_view text) {
  std::string line = "taxweight: ";
  line += text;
  line += '\n';
  if (streams.err_terminal) line = escaped_for_terminal(line);
  streams.err.write(line.data(), line.size());
}

void say_usage(const Streams& streams, std::string_view text) {
  say(streams, std::string(text) + "; see taxweight --help");
}

bool finish_output(const Streams& streams) {
  const int error = streams.out.finish();
  if (error == 0) return true;
  say(streams, std::string("write error: ") + std::strerror(error));
  return false;
}

}  // namespace taxweight::app
