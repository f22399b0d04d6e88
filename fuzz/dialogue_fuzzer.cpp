// Fuzzes a whole dialogue, run in memory on arbitrary answers.
//
// Properties: the run ends in one of its two ways, "End of Program" with
// status 0 and nothing on standard error, or status 2 with exactly the two
// lines of the failure report; every line of standard output ends in CR LF;
// and a terminal, a file, and input arriving byte by byte all give the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/answer_reader.h"
#include "tests/support/dialogue_run.h"

namespace {

using namespace taxweight;

void check(bool property) {
  if (!property) std::abort();
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool is_failure_report(std::string_view err) {
  constexpr std::string_view kFirst = "taxweight: standard input, line ";
  const std::size_t first_end = err.find('\n');
  if (first_end == std::string_view::npos || !err.starts_with(kFirst)) return false;
  const std::string_view first = err.substr(kFirst.size(), first_end - kFirst.size());
  const std::size_t digits = first.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos || first[0] == '0') return false;
  if (!first.substr(digits).starts_with(": reading ") || !ends_with(first, ")")) return false;
  const std::string_view second = err.substr(first_end + 1);
  for (int e = 0; e <= static_cast<int>(console::ReadError::end_of_file); ++e) {
    const std::string line =
        "Run-time error: " +
        std::string(console::read_error_message(static_cast<console::ReadError>(e))) + "\n";
    if (second == line) return true;
  }
  return false;
}

bool operator==(const test_support::DialogueRun& a, const test_support::DialogueRun& b) {
  return a.status == b.status && a.out == b.out && a.err == b.err &&
         a.degrees.size() == b.degrees.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answers(reinterpret_cast<const char*>(data), size);
  const test_support::DialogueRun e = test_support::run_dialogue_in_memory(answers, false);
  if (e.status == 0) {
    check(e.err.empty());
    check(ends_with(e.out, "\r\n\r\n\r\n End of Program\r\n"));
  } else {
    check(e.status == 2);
    check(is_failure_report(e.err));
  }
  check(ends_with(e.out, "\r\n"));  // the mode box is always written first
  for (std::size_t i = e.out.find('\n'); i != std::string::npos; i = e.out.find('\n', i + 1)) {
    check(i > 0 && e.out[i - 1] == '\r');
  }
  check(test_support::run_dialogue_in_memory(answers, true, 1) == e);
  return 0;
}
