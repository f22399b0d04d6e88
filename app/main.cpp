// taxweight: weights of taxonomic characters. Without arguments, the
// dialogue on the console; with arguments, the command line (taxweight weigh
// FILE, --help, --version).
#include <csignal>
#include <new>
#include <string_view>

#include "app/command_line.h"
#include "console/byte_stream.h"
#include "weighting/dialogue_driver.h"

int main(int argc, char** argv) {
  // A reader that goes away, or a file-size limit reached, must not end the
  // run: writes just fail quietly (EPIPE, EFBIG) and the run goes on.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  taxweight::console::FdSink output(1);
  taxweight::console::FdSink errors(2);
  try {
    if (argc > 1) return taxweight::app::run_command_line(argc, argv, output, errors);
    taxweight::console::FdSource input(0);
    return taxweight::weighting::run_dialogue(input, output, errors,
                                              taxweight::console::is_terminal(1));
  } catch (const std::bad_alloc&) {
    // The tables of a run come from the heap; under a small address-space
    // limit they may not. What the screens already hold has been written.
    constexpr std::string_view kMessage = "taxweight: out of memory\n";
    errors.write(kMessage.data(), kMessage.size());
    return 2;
  }
}
