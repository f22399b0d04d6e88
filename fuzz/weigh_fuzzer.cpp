// Fuzzes the weigh road on arbitrary bytes as its data file: the format
// told from the bytes, either reader, the weighing and every output.
//
// The first byte chooses the output format and options; the rest is the
// file. Properties: a file that cannot be used gives one line that says why
// and no output; one that can gives its table, and every other output asked
// for, and warnings of one line each.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "run/weigh_run.h"

namespace {

using namespace taxweight;

// A property that does not hold is named before the fuzzer stops.
void check(bool property, const char* what, const std::string& text = {}) {
  if (property) return;
  std::fprintf(stderr, "does not hold: %s\n%s\n", what, text.c_str());
  std::abort();
}

bool one_line(const std::string& text) {
  return !text.empty() && text.find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  datafile::MemorySource bytes(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  datafile::DataInput input(bytes, "fuzz.txt");
  datafile::WeighRequest request;
  request.source = "fuzz.txt";
  request.format = static_cast<datafile::OutputFormat>(choice % 4);
  request.write.pairs = (choice & 4) != 0;
  request.write.order = (choice & 8) != 0 ? datafile::RowOrder::weight : datafile::RowOrder::file;
  if ((choice & 0x30) == 0x10) request.table.forced_kind = datafile::CharacterKind::discrete;
  if ((choice & 0x30) == 0x20) request.table.forced_kind = datafile::CharacterKind::continuous;
  request.plot = (choice & 0x40) != 0;
  request.answers = request.plot;
  if ((choice & 0x80) != 0) request.weighing.fixed_q = 4.0f;

  const datafile::WeighOutcome outcome =
      datafile::run_weigh(request, datafile::choose_reader(input), input);
  if (!outcome.read) {
    check(outcome.failure.starts_with("fuzz.txt"), "the failure names the file", outcome.failure);
    check(one_line(outcome.failure), "the failure is one line", outcome.failure);
    check(outcome.table.empty() && outcome.svg.empty() && outcome.answers.empty(),
          "a failure writes no output");
    return 0;
  }
  check(!outcome.table.empty(), "a weighed file has its table");
  check(request.plot == !outcome.svg.empty(), "a picture exactly when one is asked for");
  for (const std::string& warning : outcome.warnings) {
    check(one_line(warning) && warning.starts_with("fuzz.txt"),
          "each warning is one line that names the file", warning);
  }
  return 0;
}
