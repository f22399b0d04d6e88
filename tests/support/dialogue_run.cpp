// Whole dialogues in memory.
#include "tests/support/dialogue_run.h"

#include "tests/support/test_streams.h"
#include "weighting/dialogue_driver.h"

namespace taxweight::test_support {

namespace {

// Runs a dialogue on a chunked in-memory source, while two string sinks collect its outputs and an
// observer the degree of each reported character, in order.
struct Degrees final : weighting::DegreeObserver {
  void degree(const text::Name&, float d) override { values.push_back(d); }
  std::vector<float> values;
};

}  // namespace

DialogueRun run_dialogue_in_memory(std::string_view answers, bool terminal, std::size_t chunk) {
  StringSource in(answers, chunk);
  StringSink out, err;
  Degrees degrees;
  const int status = weighting::run_dialogue(in, out, err, terminal, &degrees);
  // Copied out here, since sinks and observer end with this call.
  return {status, out.bytes, err.bytes, degrees.values};
}

}  // namespace taxweight::test_support
