// A failed allocation in the middle of a run: the screens so far reach
// standard output before the failure goes up to main, which reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "console/byte_stream.h"
#include "tests/support/test_streams.h"
#include "weighting/dialogue_driver.h"

namespace taxweight::weighting {
namespace {

// Hands out the answers up to `until`, then fails as an allocation would.
class FailingSource final : public console::ByteSource {
 public:
  FailingSource(std::string_view answers, std::size_t until) : rest_(answers.substr(0, until)) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    if (rest_.empty()) throw std::bad_alloc();
    const std::size_t n = std::min(capacity, rest_.size());
    rest_.copy(buffer, n);
    rest_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view rest_;
};

// The overview's answers: four species, one discrete character.
constexpr std::string_view kAnswers =
    "1\n4\nA\nB\nC\nD\ncolour\n2\nred\nblue\n1\n1\n1\n1\n2\n1\n2\n1\n0\n0\n";

TEST(OutOfMemory, TheScreensSoFarAreWrittenAndTheFailureGoesUp) {
  // Cut after the mode, after the third species, and before the last answer.
  for (std::size_t until : {std::size_t{2}, std::size_t{10}, kAnswers.size() - 2}) {
    // What the same answers, ending there, write before the end of input.
    test_support::StringSource ended(kAnswers.substr(0, until));
    test_support::StringSink expected, ended_errors;
    ASSERT_EQ(run_dialogue(ended, expected, ended_errors, false), 2);

    FailingSource failing(kAnswers, until);
    test_support::StringSink out, errors;
    EXPECT_THROW(run_dialogue(failing, out, errors, false), std::bad_alloc) << until;
    EXPECT_FALSE(out.bytes.empty()) << until;
    EXPECT_EQ(out.bytes, expected.bytes) << until;
    EXPECT_EQ(errors.bytes, "") << until;  // the message is main's
  }
}

}  // namespace
}  // namespace taxweight::weighting
