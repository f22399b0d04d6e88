// Whole dialogues run in memory: the ends of a run, the screens that only a
// whole run shows, and what the run keeps from one character to the next.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "console/byte_stream.h"
#include "tests/support/dialogue_run.h"
#include "tests/support/test_streams.h"
#include "weighting/dialogue_driver.h"

namespace taxweight::weighting {
namespace {

using test_support::DialogueRun;

DialogueRun run(const std::string& answers, bool terminal = false) {
  return test_support::run_dialogue_in_memory(answers, terminal);
}

std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

constexpr const char* kOverview =
    "1\n4\nA\nB\nC\nD\ncolour\n2\nred\nblue\n1\n1\n1\n1\n2\n1\n2\n1\n0\n0\n";

TEST(Dialogue, EndsWithEndOfProgramAndStatus0) {
  const DialogueRun r = run(kOverview);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string tail = "\r\n\r\n\r\n End of Program\r\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_NE(r.out.find(" ********************  D = 0.0000  ********************\r\n"),
            std::string::npos);
}

TEST(Dialogue, TerminalAndFileGetTheSameBytes) {
  EXPECT_EQ(run(kOverview, true).out, run(kOverview, false).out);
}

TEST(Dialogue, AnUnreadableAnswerEndsTheRunWithStatus2) {
  const DialogueRun r = run("1\nfour\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "taxweight: standard input, line 2: reading the number of species (a whole number)\n"
            "Run-time error: Bad integer for item 1 in list input\n");
  // What was written before the failure still reaches standard output.
  const std::string count_box =
      " ******************************************************\r\n"
      " *            Enter the number of species             *\r\n"
      " ******************************************************\r\n";
  ASSERT_GE(r.out.size(), count_box.size());
  EXPECT_EQ(r.out.substr(r.out.size() - count_box.size()), count_box);
}

TEST(Dialogue, TheEndOfInputEndsTheRunWithStatus2) {
  for (const char* answers : {"", "3\n", "2\n2\nx\ny\nz\n2\n1\n1\n"}) {
    const DialogueRun r = run(answers);
    EXPECT_EQ(r.status, 2) << answers;
    EXPECT_NE(r.err.find("\nRun-time error: End of file\n"), std::string::npos) << answers;
  }
}

// Runs the overview's dialogue from a pipe with standard output on `fd`.
int run_to_descriptor(int fd) {
  test_support::StringSource in(kOverview);
  console::FdSink out(fd);
  test_support::StringSink err;
  return run_dialogue(in, out, err, false);
}

TEST(Dialogue, FailedWritesDoNotStopTheRun) {
  std::signal(SIGPIPE, SIG_IGN);
  // A device that is always full.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(run_to_descriptor(full), 0);
  ::close(full);
  // A reader that went away.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  EXPECT_EQ(run_to_descriptor(pipe_ends[1]), 0);
  ::close(pipe_ends[1]);
  // A closed descriptor.
  EXPECT_EQ(run_to_descriptor(pipe_ends[1]), 0);
}

// Every answer target lives for the whole run: a null answer (a lone comma)
// keeps what the previous character left. Here the second report's answer
// keeps the 1 of the first, so a third character follows.
TEST(Dialogue, ANullAnswerKeepsTheAnswerOfThePreviousCharacter) {
  const std::string character = "colour\n2\nred\nblue\n1\n1\n1\n1\n2\n1\n2\n1\n";
  const DialogueRun r =
      run("1\n4\nA\nB\nC\nD\n" + character + "1\n" + character + ",\n" + character + "0\n0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count(r.out, "Which taxonomic character will be analyzed?"), 3u);
  EXPECT_EQ(count(r.out, "Do you want to analyze another character?"), 3u);
}

}  // namespace
}  // namespace taxweight::weighting
