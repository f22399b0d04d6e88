// taxweight_survey_check ANSWERS: runs a whole survey in memory, once as to
// a file and once as to a terminal, and checks how the report goes out.
//
// To a file: every write is a block of whole lines of at most 8192 bytes,
// written only because the next line no longer fits (the last one at the
// end of the run). To a terminal: one write a line. Both give the same
// bytes, status 0 and " End of Program" as the last line.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_writer.h"
#include "tests/support/test_streams.h"
#include "weighting/dialogue_driver.h"

namespace {

using taxweight::console::ScreenWriter;

using RecordingSink = taxweight::test_support::StringSink;

int failures = 0;
void fail(const char* what, std::size_t at) {
  if (++failures <= 5) std::fprintf(stderr, "survey_check: %s (at byte %zu)\n", what, at);
}

bool ends_with_line_end(std::string_view bytes) {
  return bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n";
}

void check_blocks(const RecordingSink& out) {
  const std::string_view bytes = out.bytes;
  std::size_t at = 0;
  for (std::size_t i = 0; i < out.sizes.size(); ++i) {
    const std::string_view block = bytes.substr(at, out.sizes[i]);
    if (block.size() > ScreenWriter::kBlockSize) fail("a block longer than 8192 bytes", at);
    if (!ends_with_line_end(block)) fail("a block that does not end with a whole line", at);
    at += block.size();
    if (i + 1 == out.sizes.size()) break;
    const std::size_t next_end = bytes.find("\r\n", at);
    const std::size_t next_line = next_end == std::string_view::npos ? 0 : next_end + 2 - at;
    if (block.size() + next_line <= ScreenWriter::kBlockSize) {
      fail("a block written although the next line still fitted", at);
    }
  }
}

void check_lines(const RecordingSink& out) {
  std::size_t at = 0;
  for (std::size_t size : out.sizes) {
    const std::string_view piece = std::string_view(out.bytes).substr(at, size);
    if (!ends_with_line_end(piece) || piece.find("\r\n") != size - 2) {
      fail("a terminal write that is not exactly one line", at);
    }
    at += size;
  }
}

RecordingSink run(const std::string& answers, bool terminal) {
  taxweight::test_support::StringSource input(answers);
  RecordingSink output;
  RecordingSink errors;
  const int status = taxweight::weighting::run_dialogue(input, output, errors, terminal);
  if (status != 0) fail("the survey did not end with status 0", 0);
  if (!errors.bytes.empty()) fail("the survey wrote to standard error", 0);
  constexpr std::string_view kLast = "\r\n End of Program\r\n";
  const std::string_view bytes = output.bytes;
  if (bytes.substr(bytes.size() - std::min(bytes.size(), kLast.size())) != kLast) {
    fail("the report does not end with End of Program", output.bytes.size());
  }
  return output;
}

// Lines composed in place at the edge of the block: one that fills it to
// exactly 8192 bytes stays, the next sends the block; one that does not fit
// any more goes out whole in the next block.
void check_block_edge() {
  RecordingSink sink;
  ScreenWriter out(sink, false);
  std::string expected;
  for (int i = 0; i < 80; ++i) {
    out.write_line(out.line().asterisks(99).literal("|"));
    expected.append(99, '*').append("|\r\n");
  }
  out.write_line(out.line().literal("last of the block").blanks(12).literal("|"));  // 8192 bytes
  expected += "last of the block            |\r\n";
  if (!sink.sizes.empty()) fail("a full block was written before the next line came", 0);
  out.write_line(out.line().literal("next").integer(42, 4));
  expected += "next  42\r\n";
  for (int i = 0; i < 81; ++i) {
    out.write_line(out.line().literal("x").integer(i, 99));
    char line[128];
    expected.append(line,
                    static_cast<std::size_t>(std::snprintf(line, sizeof line, "x%99d\r\n", i)));
  }
  out.flush();
  const std::vector<std::size_t> writes = {8192, 10 + 80 * 102, 102};
  if (sink.sizes != writes) fail("blocks at the edge of 8192 bytes are cut elsewhere", 0);
  if (sink.bytes != expected) fail("lines at the edge of a block are not written as composed", 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: taxweight_survey_check ANSWERS\n", stderr);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string answers{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "survey_check: cannot read %s\n", argv[1]);
    return 2;
  }
  check_block_edge();
  const RecordingSink to_file = run(answers, false);
  check_blocks(to_file);
  const RecordingSink to_terminal = run(answers, true);
  check_lines(to_terminal);
  if (to_terminal.bytes != to_file.bytes) fail("a terminal gets other bytes than a file", 0);
  if (failures == 0) {
    std::printf("%zu bytes in %zu blocks, %zu lines: as they should be\n", to_file.bytes.size(),
                to_file.sizes.size(), to_terminal.sizes.size());
  }
  return failures == 0 ? 0 : 1;
}
