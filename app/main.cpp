// taxweight: weights of taxonomic characters, as a dialogue on the console.
#include <csignal>

#include "console/byte_stream.h"
#include "weighting/dialogue_driver.h"

int main() {
  // A reader that goes away must not end the run: writes just fail quietly.
  std::signal(SIGPIPE, SIG_IGN);
  taxweight::console::FdSource input(0);
  taxweight::console::FdSink output(1);
  taxweight::console::FdSink errors(2);
  return taxweight::weighting::run_dialogue(input, output, errors,
                                            taxweight::console::is_terminal(1));
}
