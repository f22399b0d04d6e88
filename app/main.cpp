// taxweight: weights of taxonomic characters. Without arguments, the
// dialogue on the console; with arguments, the command line (taxweight weigh
// FILE, --help, --version).
// Tested in tests/transcripts/, tests/weigh_cases/, tests/stream_faults.sh.
#include <csignal>
#include <exception>
#include <new>
#include <string>

#include "app/command_line.h"
#include "app/messages.h"
#include "app/standard_streams.h"
#include "app/temporary_files.h"
#include "console/byte_stream.h"
#include "weighting/dialogue_driver.h"

namespace {

// The dialogue reads its answers to the end whatever becomes of its report;
// a report that could not be written all the same ends it with status 2.
int dialogue(const taxweight::app::Streams& streams) {
  taxweight::console::FdSource input(0);
  const int status =
      taxweight::weighting::run_dialogue(input, streams.out, streams.err, streams.out_terminal);
  return taxweight::app::finish_output(streams) ? status : 2;
}

}  // namespace

int main(int argc, char** argv) {
  taxweight::app::occupy_closed_standard_descriptors();
  // A file-size limit reached must not end the run: the write fails
  // (EFBIG), and the run says so. A reader that goes away ends it as it
  // ends cat, by SIGPIPE, once the temporary files are removed.
  std::signal(SIGXFSZ, SIG_IGN);
  taxweight::app::remove_temporary_files_on_signals();
  taxweight::console::FdSink output(1);
  taxweight::console::FdSink errors(2);
  const taxweight::app::Streams streams{output, taxweight::console::is_terminal(1), errors,
                                        taxweight::console::is_terminal(2)};
  try {
    if (argc > 1) return taxweight::app::run_command_line(argc, argv, streams);
    return dialogue(streams);
  } catch (const std::bad_alloc&) {
    // The tables of a run come from the heap; under a small address-space
    // limit they may not. What the screens already hold has been written.
    taxweight::app::say(streams, "out of memory");
  } catch (const std::exception& error) {
    // Whatever else stops a run still removes its temporary files first.
    taxweight::app::say(streams, error.what());
  }
  return 2;
}
