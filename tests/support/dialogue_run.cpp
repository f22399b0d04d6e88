// Whole dialogues in memory.
#include "tests/support/dialogue_run.h"

#include "tests/support/test_streams.h"
#include "weighting/dialogue_driver.h"

namespace taxweight::test_support {

DialogueRun run_dialogue_in_memory(std::string_view answers, bool terminal, std::size_t chunk) {
  StringSource in(answers, chunk);
  StringSink out, err;
  const int status = weighting::run_dialogue(in, out, err, terminal);
  return {status, out.bytes, err.bytes};
}

}  // namespace taxweight::test_support
