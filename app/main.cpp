// taxweight: weights of taxonomic characters. Without arguments, the
// dialogue on the console; with arguments, the command line (taxweight weigh
// FILE, --help, --version).
#include <csignal>

#include "app/command_line.h"
#include "console/byte_stream.h"
#include "weighting/dialogue_driver.h"

int main(int argc, char** argv) {
  // A reader that goes away must not end the run: writes just fail quietly.
  std::signal(SIGPIPE, SIG_IGN);
  taxweight::console::FdSink output(1);
  taxweight::console::FdSink errors(2);
  if (argc > 1) return taxweight::app::run_command_line(argc, argv, output, errors);
  taxweight::console::FdSource input(0);
  return taxweight::weighting::run_dialogue(input, output, errors,
                                            taxweight::console::is_terminal(1));
}
