// Hostile input: huge lines, endless blank lines, endless digits, extreme
// exponents and odd bytes. Whatever arrives, the reader keeps its memory fixed
// and the dialogue ends in one of its two ways.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/answer_reader.h"
#include "tests/support/test_streams.h"
#include "weighting/dialogue_driver.h"

namespace taxweight {
namespace {

// Input made of pieces, each repeated a number of times, generated as it is
// read: a gigabyte of answer costs no memory in the test itself.
class PieceSource final : public console::ByteSource {
 public:
  // One piece of input: `bytes` written `times` times over, once unless told otherwise.
  struct Piece {
    std::string bytes;
    std::uint64_t times = 1;
  };
  explicit PieceSource(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

  // Fills the buffer across piece boundaries and returns less than `capacity` only when the pieces
  // run out, then 0. The pieces {"'x"} and {"ab", 2} read three bytes at a time give 'xa, then
  // bab, then 0.
  std::size_t read(char* buffer, std::size_t capacity) override {
    std::size_t n = 0;
    while (n < capacity && piece_ < pieces_.size()) {
      const Piece& p = pieces_[piece_];
      // An empty piece is passed over at once instead of being counted through its rounds. Round
      // and offset go back to 0 for the next piece.
      if (p.bytes.empty() || round_ == p.times) {
        ++piece_;
        round_ = 0;
        offset_ = 0;
        continue;
      }
      // At least 1 here, since the buffer has room and `offset_` is below the piece's length, so
      // each pass makes progress.
      const std::size_t take = std::min(capacity - n, p.bytes.size() - offset_);
      std::memcpy(buffer + n, p.bytes.data() + offset_, take);
      n += take;
      offset_ += take;
      if (offset_ == p.bytes.size()) {
        offset_ = 0;
        ++round_;
      }
    }
    return n;
  }

 private:
  std::vector<Piece> pieces_;
  std::size_t piece_ = 0;
  std::uint64_t round_ = 0;
  std::size_t offset_ = 0;
};

// The peak is a high-water mark that does not fall when memory is freed, so a difference of two
// calls shows growth beyond the earlier peak. Linux gives it in KiB.
long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

const std::string kGiBOfA(1 << 20, 'a');  // repeated 1024 times: 1 GiB

TEST(HostileInput, AGibibyteNameIsReadInFixedMemory) {
  PieceSource source({{"'x"}, {kGiBOfA, 1024}, {"' rest\n"}, {kGiBOfA, 1024}, {"\n7\n"}});
  console::AnswerReader reader(source);
  // Taken after the source is built, so its own copies of the 1 MiB string are not charged to the
  // reader.
  const long before = peak_rss_kib();
  text::Name quoted;
  reader.read_free_text(quoted, "q");
  EXPECT_EQ(quoted.view(), "x" + std::string(19, 'a'));
  text::Name unquoted;
  reader.read_free_text(unquoted, "q");
  EXPECT_EQ(unquoted.view(), std::string(20, 'a'));
  std::int32_t after = 0;
  reader.read_free_integer(after, "q");
  // Getting 7 shows that both long lines were consumed to their ends, with nothing left over for
  // the next answer.
  EXPECT_EQ(after, 7);
  EXPECT_LT(peak_rss_kib() - before, 8 * 1024) << "KiB of peak memory added";
}

TEST(HostileInput, AGibibyteRestOfLineIsDiscarded) {
  PieceSource source({{"12 "}, {kGiBOfA, 1024}, {"\n  5"}, {kGiBOfA, 1024}, {"\n"}});
  console::AnswerReader reader(source);
  std::int32_t a = 0, b = 0;
  reader.read_free_integer(a, "q");
  // The letters touch the 5 with no blank between, and the fixed read still gives 5; the free read
  // above has a blank to end its 12.
  reader.read_fixed_integer(b, "q");
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 5);
}

TEST(HostileInput, AMillionBlankLinesBeforeAnAnswer) {
  PieceSource source({{"\n"}, {"  \t \r\n", 1'000'000}, {"42\n"}});
  console::AnswerReader reader(source);
  std::int32_t v = 0;
  reader.read_free_integer(v, "q");
  EXPECT_EQ(v, 42);
}

std::uint32_t real_bits(std::vector<PieceSource::Piece> pieces) {
  PieceSource source(std::move(pieces));
  console::AnswerReader reader(source);
  // A read that left its target alone would return the bits of -1, which no test here expects.
  float v = -1.0f;
  reader.read_free_real(v, "q");
  return std::bit_cast<std::uint32_t>(v);
}

TEST(HostileInput, EndlessDigitsStillRoundCorrectly) {
  const std::string tie = "1.000000059604644775390625";  // halfway between 1 and the next float
  const std::string zeros(100'000, '0');
  EXPECT_EQ(real_bits({{tie}, {zeros}, {"\n"}}), 0x3F800000u);   // a tie: to even
  // The final 1 comes after 100,000 zeros and still decides the rounding, so the reader has to
  // remember that a nonzero digit was dropped, even without keeping the digits.
  EXPECT_EQ(real_bits({{tie}, {zeros}, {"1\n"}}), 0x3F800001u);  // just above: up
  EXPECT_EQ(real_bits({{"1.0000000596046447753906249"}, {"9", 100'000}, {"\n"}}), 0x3F800000u);
  EXPECT_EQ(real_bits({{"1"}, {zeros}, {"\n"}}), 0x7F800000u);           // 1e100000: infinity
  // The 1 stands in decimal place 100,001, so the value is 10^(100038 - 100001) = 1e37.
  EXPECT_EQ(real_bits({{"0."}, {zeros}, {"1e100038\n"}}), 0x7CF0BDC2u);  // 1e37
  // A gibibyte of zeros after the point, and an exponent that brings 0.1 back.
  EXPECT_EQ(real_bits({{"0."}, {std::string(1 << 20, '0'), 1024}, {"1e1073741824\n"}}),
            0x3DCCCCCDu);
}

TEST(HostileInput, ExtremeExponentsGiveZeroOrInfinity) {
  EXPECT_EQ(real_bits({{"1e-99999999999999\n"}}), 0x00000000u);
  EXPECT_EQ(real_bits({{"-1e-99999999999999\n"}}), 0x80000000u);
  EXPECT_EQ(real_bits({{"1e+99999999999999\n"}}), 0x7F800000u);
  // The exponent has more digits than a 64-bit integer holds, and d serves as an exponent letter
  // like e. The sign survives into infinity, as it does into zero above.
  EXPECT_EQ(real_bits({{"-1d99999999999999999999999999\n"}}), 0xFF800000u);
  EXPECT_EQ(real_bits({{"0e99999999999999\n"}}), 0x00000000u);
  // The digits alone, 1e100, are beyond a float; the exponent has to be applied before the value
  // is rounded to one.
  EXPECT_EQ(real_bits({{"1"}, {"0", 100}, {"e-100\n"}}), 0x3F800000u);
}

// ---- Whole dialogues -------------------------------------------------------

struct Ending {
  int status;
  std::string out, err;
};

Ending run_pieces(std::vector<PieceSource::Piece> pieces) {
  PieceSource in(std::move(pieces));
  test_support::StringSink out, err;
  const int status = weighting::run_dialogue(in, out, err, false);
  return {status, out.bytes, err.bytes};
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(HostileDialogue, NamesPassEveryByteThroughUnchanged) {
  // A NUL, bytes above 127 and a lone carriage return are ordinary characters.
  const std::string odd = std::string("Ap\0s\xE9\xFF", 6) + "\rx";
  const Ending e = run_pieces({{"1\n1\n" + odd + "\ncolour\n1\nred\n1\n1\n0\n0\n"}});
  EXPECT_EQ(e.status, 0);
  EXPECT_TRUE(
      contains(e.out, " * Code:  colour               in " + odd + std::string(12, ' ') + "*\r\n"));
}

TEST(HostileDialogue, SpeciesCountsAbove100AreAskedAgainInBothModes) {
  for (const char* count : {"101", "500", "999"}) {
    // The 0 answers the repeated question, and a group of no species needs no names or data. Had
    // the first count been accepted, the input would run out among the names and the status would
    // be 2.
    const std::string discrete = std::string("1\n") + count + "\n0\nc\n0\n0\n0\n";
    const std::string continuous = std::string("2\n") + count + "\n0\nc\n2\n1\n0\n0\n";
    for (const std::string& answers : {discrete, continuous}) {
      const Ending e = run_pieces({{answers}});
      EXPECT_EQ(e.status, 0) << answers;
      EXPECT_TRUE(contains(e.out, "A group may have at most 100 species.")) << answers;
    }
  }
}

TEST(HostileDialogue, NineHundredNinetyNineSpecimensOfTwoSpecies) {
  // No spread inside the species: dms = 0 and the one pair differs, D = 5.
  const Ending e =
      run_pieces({{"2\n2\nA\nB\nsize\n999\n4\n"}, {"1.25\n", 999}, {"2.5\n", 999}, {"0\n0\n"}});
  EXPECT_EQ(e.status, 0);
  // Specimen numbers of three digits do not fit the two columns they have here, and asterisks fill
  // the field, as in Fortran output.
  EXPECT_TRUE(contains(e.out, "  Enter specimen data** of species B                    *\r\n"));
  // 2 * 999 values less 2 species.
  EXPECT_TRUE(contains(e.out, "Residual df =1996"));
  EXPECT_TRUE(contains(e.out, "D = 5.0000"));
}

TEST(HostileDialogue, TheInputEndingInsideAQuotedNameEndsTheRun) {
  const Ending e = run_pieces({{"1\n2\n'Apis\nmel"}});
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(e.err,
            "taxweight: standard input, line 5: reading the name of a species (a name of up to 20 "
            "characters)\n"
            "Run-time error: End of file\n");
}

}  // namespace
}  // namespace taxweight
