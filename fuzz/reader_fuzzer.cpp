// Fuzzes the four reading rules on arbitrary bytes.
//
// The first byte says how many of the following bytes choose the readings
// (cycled: free-form integer, real, text, three-column integer); the rest is
// the input. Properties: every reading ends with a value, a null answer or one
// of the read errors; readings never outnumber the input bytes by more than
// two (each consumes a line or meets the end of input); the same input read
// in one block, byte by byte or in odd chunks gives the same results; and so
// does the full rule for reals without the one-pass reading of plain
// decimals.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/answer_reader.h"
#include "tests/support/test_streams.h"

namespace {

using taxweight::console::AnswerReader;
using taxweight::console::DecimalReading;
using taxweight::console::InputFailure;
using taxweight::test_support::StringSource;
using taxweight::text::Name;

struct Reading {
  int op;
  std::string result;  // the target's bytes after the reading
  bool operator==(const Reading&) const = default;
};

struct Trace {
  std::vector<Reading> readings;
  int error = -1;
  bool operator==(const Trace&) const = default;
};

void check(bool property) {
  if (!property) std::abort();
}

std::string bytes_of(const void* p, std::size_t n) { return {static_cast<const char*>(p), n}; }

Trace trace(std::string_view input, std::string_view ops, std::size_t chunk,
            DecimalReading decimals = DecimalReading::one_pass_when_plain) {
  StringSource source(input, chunk);
  AnswerReader reader(source, decimals);
  Trace t;
  std::int32_t integer = -77;
  float real = -77.0f;
  Name text = Name::from("unchanged");
  const std::size_t limit = input.size() + 2;
  try {
    for (std::size_t i = 0;; ++i) {
      check(i <= limit);  // a reading that consumes nothing would ask forever
      const int op = static_cast<unsigned char>(ops[i % ops.size()]) % 4;
      switch (op) {
        case 0:
          reader.read_free_integer(integer, "q");
          t.readings.push_back({op, bytes_of(&integer, 4)});
          break;
        case 1:
          reader.read_free_real(real, "q");
          t.readings.push_back({op, bytes_of(&real, 4)});
          break;
        case 2:
          reader.read_free_text(text, "q");
          t.readings.push_back({op, std::string(text.view())});
          break;
        default:
          reader.read_fixed_integer(integer, "q");
          t.readings.push_back({op, bytes_of(&integer, 4)});
          break;
      }
      if (op == 3) check(integer >= -99 && integer <= 999);  // three columns hold no more
    }
  } catch (const InputFailure& failure) {
    t.error = static_cast<int>(failure.error());
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t count = 1 + static_cast<std::size_t>(data[0]) % 8;
  if (size < 1 + count) return 0;
  const std::string_view ops = all.substr(1, count);
  const std::string_view input = all.substr(1 + count);
  const Trace whole = trace(input, ops, 65536);
  check(trace(input, ops, 1) == whole);
  check(trace(input, ops, 3) == whole);
  check(trace(input, ops, 65536, DecimalReading::full_rule_only) == whole);
  return 0;
}
