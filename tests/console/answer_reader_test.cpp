// The four reading rules, the end of input and the failures of the answer reader.
#include "console/answer_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "tests/support/seeded_random.h"
#include "tests/support/test_streams.h"

namespace taxweight::console {
namespace {

using test_support::StringSource;

// Every case runs twice: from one large block, and one byte a read, so that
// every refill of the buffer falls on every place of the input.
constexpr std::size_t kChunks[] = {65536, 1};

// What one reading gave: the target after it, or the failure message.
template <typename T>
struct Outcome {
  T value;
  std::string failure;  // empty when the reading returned
};

template <typename T, typename Read>
Outcome<T> read_once(const std::string& input, std::size_t chunk, T start, Read read) {
  StringSource source(input, chunk);
  AnswerReader reader(source);
  Outcome<T> outcome{start, {}};
  try {
    read(reader, outcome.value);
  } catch (const InputFailure& failure) {
    outcome.failure = std::string(read_error_message(failure.error()));
  }
  return outcome;
}

// What each target holds before the reading: a null answer, and a failure
// before the value is stored, leave it so.
constexpr std::int32_t kUnchanged = -77;
constexpr float kUnchangedReal = -77.0f;
constexpr const char* kUnchangedText = "unchanged           ";
const std::uint32_t kUnchangedRealBits = std::bit_cast<std::uint32_t>(kUnchangedReal);

Outcome<std::int32_t> free_integer(const std::string& input, std::size_t chunk) {
  return read_once<std::int32_t>(input, chunk, kUnchanged, [](AnswerReader& r, std::int32_t& v) {
    r.read_free_integer(v, "q");
  });
}

Outcome<std::int32_t> fixed_integer(const std::string& input, std::size_t chunk) {
  return read_once<std::int32_t>(input, chunk, kUnchanged, [](AnswerReader& r, std::int32_t& v) {
    r.read_fixed_integer(v, "q");
  });
}

Outcome<std::uint32_t> free_real_bits(const std::string& input, std::size_t chunk) {
  const auto o = read_once<float>(input, chunk, kUnchangedReal,
                                  [](AnswerReader& r, float& v) { r.read_free_real(v, "q"); });
  return {std::bit_cast<std::uint32_t>(o.value), o.failure};
}

Outcome<std::string> free_text(const std::string& input, std::size_t chunk) {
  const auto o =
      read_once<text::Name>(input, chunk, text::Name::from(kUnchangedText),
                            [](AnswerReader& r, text::Name& v) { r.read_free_text(v, "q"); });
  return {std::string(o.value.view()), o.failure};
}

// One row of a reading table: the typed input, the target after the reading
// and the failure message (empty when the reading returned).
template <typename T>
struct Case {
  const char* input;
  T expected;
  std::string failure;
};

// Runs every case of a table through `reading`, from one large block and one
// byte a read.
template <typename T, std::size_t N, typename Reading>
void expect_readings(const Case<T> (&cases)[N], Reading reading) {
  for (const std::size_t chunk : kChunks) {
    for (const auto& c : cases) {
      const Outcome<T> got = reading(c.input, chunk);
      const std::string what =
          "input " + ::testing::PrintToString(c.input) + ", chunk " + std::to_string(chunk);
      EXPECT_EQ(got.failure, c.failure) << what;
      EXPECT_EQ(got.value, c.expected) << std::hex << what;
    }
  }
}

const std::string kBadInteger = "Bad integer for item 1 in list input";
const std::string kOverflow = "Integer overflow while reading item 1";
const std::string kZeroRepeat = "Zero repeat count in item 1 of list input";
const std::string kRepeatOverflow = "Repeat count overflow in item 1 of list input";
const std::string kBadReal = "Bad real number in item 1 of list input";
const std::string kNoDigits = "Error during floating point read";
const std::string kBadString = "Invalid string input in item 1";
const std::string kBadField = "Bad value during integer read";
const std::string kEndOfFile = "End of file";

TEST(FreeInteger, ReadsValuesNullAnswersAndFailures) {
  // clang-format off
  const Case<std::int32_t> cases[] = {
      {"12\n", 12, ""},           {"  +12  \n", 12, ""},       {" 12 abc\n", 12, ""},
      {"12,34\n", 12, ""},        {"12;34\n", 12, ""},         {"12/\n", 12, ""},
      {"1 000\n", 1, ""},         {"007\n", 7, ""},            {"3*5\n", 5, ""},
      {"-3\r\n", -3, ""},         {"\t5\t\n", 5, ""},          {"2*-4\n", -4, ""},
      {"3*\n", kUnchanged, ""},   {",\n", kUnchanged, ""},     {";\n", kUnchanged, ""},
      {"/\n", kUnchanged, ""},    {", 5\n", kUnchanged, ""},   {"\n4\n", 4, ""},
      {"\n\n  \n\t\n4\n", 4, ""}, {"\n,\n4\n", 4, ""},         {"\n, 6\n", 6, ""},
      {"\n/\n", kUnchanged, ""},  {"\n;\n", kUnchanged, ""},
      {"2147483647\n", 2147483647, ""},
      {"-2147483647\n", -2147483647, ""},
      {"3.5\n", kUnchanged, kBadInteger},   {"3e2\n", kUnchanged, kBadInteger},
      {"abc\n", kUnchanged, kBadInteger},   {"- 5\n", kUnchanged, kBadInteger},
      {"5-\n", kUnchanged, kBadInteger},    {"*5\n", kUnchanged, kBadInteger},
      {"+*5\n", kUnchanged, kBadInteger},   {"3*5*2\n", kUnchanged, kBadInteger},
      {"+3*5\n", kUnchanged, kBadInteger},  {"3*x\n", kUnchanged, kBadInteger},
      {"12\r5\n", kUnchanged, kBadInteger},  // a carriage return without line feed is no line end
      {"99999999999x\n", kUnchanged, kBadInteger},
      {"2147483648\n", kUnchanged, kOverflow},
      {"-2147483648\n", kUnchanged, kOverflow},
      {"99999999999999999999999\n", kUnchanged, kOverflow},
      {"0*5\n", kUnchanged, kZeroRepeat},
      {"200000000*5\n", 5, ""},
      {"200000001*5\n", kUnchanged, kRepeatOverflow},
  };
  // clang-format on
  expect_readings(cases, free_integer);
}

TEST(FreeReal, ConvertsStraightToTheNearestSinglePrecisionValue) {
  // clang-format off
  const Case<std::uint32_t> cases[] = {
      {"4\n", 0x40800000, ""},       {".5\n", 0x3F000000, ""},     {"5.\n", 0x40A00000, ""},
      {"-0.25\n", 0xBE800000, ""},   {"1e3\n", 0x447A0000, ""},    {"1E3\n", 0x447A0000, ""},
      {"1d3\n", 0x447A0000, ""},     {"1D+3\n", 0x447A0000, ""},   {"1+3\n", 0x447A0000, ""},
      {"1.5-3\n", 0x3AC49BA6, ""},   {"0.1\n", 0x3DCCCCCD, ""},    {"3,5\n", 0x40400000, ""},
      {"2*7.5\n", 0x40F00000, ""},   {"inf\n", 0x7F800000, ""},    {"-Infinity\n", 0xFF800000, ""},
      {"1e39\n", 0x7F800000, ""},    {"1e-50\n", 0x00000000, ""},  {"-1e-50\n", 0x80000000, ""},
      {"2.955\n", 0x403D1EB8, ""},   {"0001.95000\n", 0x3FF9999A, ""},
      // Ties between two floats go to the even one; a digit beyond the tie rounds up.
      {"1.000000059604644775390625\n", 0x3F800000, ""},
      {"1.00000005960464477539062500001\n", 0x3F800001, ""},
      // Subnormals and the ends of the range.
      {"1e-45\n", 0x00000001, ""},   {"7e-46\n", 0x00000000, ""},  {"7.1e-46\n", 0x00000001, ""},
      {"1e-40\n", 0x000116C2, ""},   {"3.4028235e38\n", 0x7F7FFFFF, ""},
      {"3.4028236e38\n", 0x7F800000, ""},
      {"0.00000000000000000000000000000000000000000000000000001e52\n", 0x3DCCCCCD, ""},
      // Around the limits of the short decimal form: 2^24, nine digits.
      {"16777216\n", 0x4B800000, ""},   {"16777217\n", 0x4B800000, ""},
      {"1.6777217\n", 0x3FD6BF96, ""},  {"999999999\n", 0x4E6E6B28, ""},
      {"0.000000001\n", 0x3089705F, ""}, {"123456.789\n", 0x47F12065, ""},
      {"0.3\r\n", 0x3E99999A, ""},     {"-0.0\n", 0x80000000, ""},
      {"1.5\r5\n", kUnchangedRealBits, kBadReal},
      {"3*\n", kUnchangedRealBits, ""},      {",\n", kUnchangedRealBits, ""},  
      {"1.2.3\n", kUnchangedRealBits, kBadReal}, {"1e\n", kUnchangedRealBits, kBadReal},
      {"1e+\n", kUnchangedRealBits, kBadReal},   {"infinite\n", kUnchangedRealBits, kBadReal},
      {"nanx\n", kUnchangedRealBits, kBadReal},  {"x\n", kUnchangedRealBits, kBadReal},
      {"-\n", kUnchangedRealBits, kBadReal},     {"1e5.5\n", kUnchangedRealBits, kBadReal},
      {"0*1.5\n", kUnchangedRealBits, kZeroRepeat},
      {".\n", kUnchangedRealBits, kNoDigits},    {"-.\n", kUnchangedRealBits, kNoDigits},
      {".E5\n", kUnchangedRealBits, kNoDigits},
  };
  // clang-format on
  expect_readings(cases, free_real_bits);
}

// ---- The one-pass reading of plain decimals against the full rule ---------
//
// A measurement of the common form [sign]digits[.digits], at most nine digits
// and a value below 2^24 before the point is placed, ending at a separator in
// the buffer, is read in one pass as m / 10^k: both operands are exact in
// single precision, so the one correctly rounded division gives the nearest
// float, as the full rule does from the decimal text. Everything else falls
// to the full rule. The sweep holds the two against each other, on the value,
// the failure and what the next question reads.

// A decimal text of the kinds a measurement takes, and beyond.
std::string decimal_text(test_support::SeededRandom& random) {
  std::string text;
  switch (random.below(4)) {
    case 0: text += '-'; break;
    case 1: text += '+'; break;
    default: break;
  }
  if (random.below(8) == 0) {
    // Beside a tie between two floats: the halfway point of a float and its
    // successor with nine significant digits, give or take one in the last.
    const float f = std::ldexp(1.0f + static_cast<float>(random.below(1u << 23)) * 0x1p-23f,
                               static_cast<int>(random.below(40)) - 20);
    const double halfway =
        (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2;
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.*f", static_cast<int>(random.below(10)), halfway);
    text += digits;
  } else {
    const int length = 1 + static_cast<int>(random.below(12));  // past the nine of one pass
    const int point = static_cast<int>(random.below(static_cast<std::uint32_t>(length + 2))) - 1;
    for (int i = 0; i < length; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + random.below(10));
    }
    if (point == length) text += '.';
  }
  static constexpr const char* kEnds[] = {"\n",   "\r\n", " 7\n", ",\n",  "/\n", ";x\n",
                                          "\t\n", "e2\n", "x\n",  ".5\n", "*3\n"};
  text += kEnds[random.below(std::size(kEnds))];
  return text;
}

// The bits read, or the failure, and the integer the next question reads.
std::string read_and_next(const std::string& input, std::size_t chunk, DecimalReading decimals) {
  StringSource source(input, chunk);
  AnswerReader reader(source, decimals);
  float value = kUnchangedReal;
  std::int32_t next = kUnchanged;
  try {
    reader.read_free_real(value, "q");
    reader.read_free_integer(next, "q");
  } catch (const InputFailure& failure) {
    return std::to_string(std::bit_cast<std::uint32_t>(value)) + " then " +
           std::string(read_error_message(failure.error()));
  }
  return std::to_string(std::bit_cast<std::uint32_t>(value)) + " then " + std::to_string(next);
}

TEST(FreeReal, OnePassReadingAgreesWithTheFullRule) {
  test_support::SeededRandom random(21);
  int compared = 0;
  for (; compared < 1'000'000; ++compared) {
    const std::string input = decimal_text(random) + "8\n";
    const std::size_t chunk = random.below(4) == 0 ? 1 + random.below(16) : 65536;
    ASSERT_EQ(read_and_next(input, chunk, DecimalReading::one_pass_when_plain),
              read_and_next(input, chunk, DecimalReading::full_rule_only))
        << "input " << ::testing::PrintToString(input) << ", chunk " << chunk;
  }
  RecordProperty("compared", compared);
}

TEST(FreeReal, NaNInAnyCase) {
  for (const char* input : {"NaN\n", "nan\n", "-NAN\n", "2*nan\n"}) {
    const auto o = read_once<float>(input, 65536, 0.0f,
                                    [](AnswerReader& r, float& v) { r.read_free_real(v, "q"); });
    EXPECT_TRUE(std::isnan(o.value)) << input;
  }
}

TEST(FreeText, StoresTwentyBytesFilledWithBlanks) {
  // clang-format off
  const Case<std::string> cases[] = {
      {"Apis-melifera\n", "Apis-melifera       ", ""},
      {"Apis melifera\n", "Apis                ", ""},
      {"'Apis melifera'\n", "Apis melifera       ", ""},
      {"\"Apis melifera\"\n", "Apis melifera       ", ""},
      {"'It''s'\n", "It's                ", ""},
      {"\"It's\"\n", "It's                ", ""},
      {"'a,b/c;d e'\n", "a,b/c;d e           ", ""},
      {"light,yellow\n", "light               ", ""},
      {"light/yellow\n", "light               ", ""},
      {"light;yellow\n", "light               ", ""},
      {"abcdefghijklmnopqrstuvwxyz\n", "abcdefghijklmnopqrst", ""},
      {"''\n", "                    ", ""},
      {"2*Apis\n", "Apis                ", ""},
      {"2*'Apis x'\n", "Apis x              ", ""},
      {"123\n", "123                 ", ""},
      {"12a*b\n", "12a*b               ", ""},
      {"'Apis\nmelifera'\n", "Apismelifera        ", ""},
      {"'abc'!rest\n", "abc                 ", ""},
      {"don't\n", "don't               ", ""},
      {"x\xE9\x01y\n", "x\xE9\x01y                ", ""},
      {"\n\nBombus\n", "Bombus              ", ""},
      {",\n", kUnchangedText, ""},
      {"2*\n", kUnchangedText, ""},
      {"'abc'x\n", kUnchangedText, kBadString},
      {"0*Apis\n", kUnchangedText, kZeroRepeat},
      {"300000000*Apis\n", kUnchangedText, kRepeatOverflow},
      {"'Apis\n", kUnchangedText, kEndOfFile},
  };
  // clang-format on
  expect_readings(cases, free_text);
}

TEST(FixedInteger, ReadsTheFirstThreeColumns) {
  // clang-format off
  const Case<std::int32_t> cases[] = {
      {"5\n", 5, ""},       {"  5\n", 5, ""},     {"5  \n", 5, ""},     {"12345\n", 123, ""},
      {"1 2\n", 12, ""},    {"-5\n", -5, ""},     {"- 5\n", -5, ""},    {"\n", 0, ""},
      {"   \n", 0, ""},     {"1,5\n", 1, ""},     {",5\n", 0, ""},      {"999\n", 999, ""},
      {"+7\r\n", 7, ""},    {"12\r\n", 12, ""},   {"-  \n", 0, ""},
      {"-\n", kUnchanged, kBadField},  {" -\n", kUnchanged, kBadField},
      {"a\n", kUnchanged, kBadField},  {"3.5\n", kUnchanged, kBadField},
      {"\t5\n", kUnchanged, kBadField}, {"5-\n", kUnchanged, kBadField},
      {"5", kUnchanged, kEndOfFile},   {"", kUnchanged, kEndOfFile},
      {"123", 123, kEndOfFile},  // stored, then the line end never comes
  };
  // clang-format on
  expect_readings(cases, fixed_integer);
}

// A run of questions over one input: each reads on from where the last ended.
class Questions {
 public:
  explicit Questions(std::string input, std::size_t chunk = 65536)
      : input_(std::move(input)), source_(input_, chunk), reader_(source_) {}

  std::optional<std::int32_t> integer(std::int32_t start = kUnchanged) {
    std::int32_t v = start;
    reader_.read_free_integer(v, "q");
    return v;
  }
  std::int32_t fixed() {
    std::int32_t v = kUnchanged;
    reader_.read_fixed_integer(v, "q");
    return v;
  }
  std::string failure_of_next_integer() {
    std::int32_t v = kUnchanged;
    try {
      reader_.read_free_integer(v, "q");
    } catch (const InputFailure& f) {
      return std::string(read_error_message(f.error()));
    }
    return "no failure";
  }
  AnswerReader& reader() { return reader_; }

 private:
  std::string input_;
  StringSource source_;
  AnswerReader reader_;
};

TEST(Questions, EachQuestionConsumesTheLineOfItsAnswer) {
  for (std::size_t chunk : kChunks) {
    Questions q("12 34\n7\n,\n  8 9 10\n", chunk);
    EXPECT_EQ(q.integer(), 12);
    EXPECT_EQ(q.integer(), 7);
    EXPECT_EQ(q.integer(5), 5);  // null answer keeps the value
    EXPECT_EQ(q.integer(), 8);
    EXPECT_EQ(q.failure_of_next_integer(), kEndOfFile);
  }
}

TEST(Questions, FreeAndFixedReadingsShareTheInput) {
  Questions q("1\n 12 x\n\n2, 3\n");
  EXPECT_EQ(q.integer(), 1);
  EXPECT_EQ(q.fixed(), 12);
  EXPECT_EQ(q.fixed(), 0);  // an empty line reads 0
  EXPECT_EQ(q.integer(), 2);
}

TEST(EndOfInput, TheLastLineWithoutLineEndIsReadOnce) {
  {
    Questions q("12");
    EXPECT_EQ(q.integer(), 12);
    EXPECT_TRUE(q.reader().end_of_input_seen());
    EXPECT_EQ(q.failure_of_next_integer(), kEndOfFile);
  }
  {
    Questions q("12,");
    EXPECT_EQ(q.integer(), 12);
    EXPECT_EQ(q.failure_of_next_integer(), kEndOfFile);
  }
  {
    Questions q("4\n\n   \n");  // only blank lines left: the question waits, then the input ends
    EXPECT_EQ(q.integer(), 4);
    EXPECT_EQ(q.failure_of_next_integer(), kEndOfFile);
  }
  {
    Questions q("");
    EXPECT_EQ(q.failure_of_next_integer(), kEndOfFile);
  }
}

TEST(EndOfInput, DiscardingTheRestOfTheLastLineFailsAfterStoring) {
  Questions q("12 x");
  std::int32_t v = 0;
  try {
    q.reader().read_free_integer(v, "q");
    ADD_FAILURE() << "the reading returned";
  } catch (const InputFailure& f) {
    EXPECT_EQ(f.error(), ReadError::end_of_file);
  }
  EXPECT_EQ(v, 12);
}

// The line of a failure: that of the byte at which it was found (a line feed
// belongs to the line it ends); at the end of input, the line after the last.
TEST(InputFailure, SaysOnWhichLineItWasFound) {
  struct LineCase {
    const char* input;
    int questions;  // free-form integers read before the failing one, or -1 for fixed-column
    std::int64_t line;
    // clang-format off
  } cases[] = {
      {"x\n", 0, 1},
      {"1\n2\nx\n", 2, 3},
      {"1\n\n\n  \n 7x\n", 1, 5},     // blank lines skipped by the question
      {"1\r\n2\r\nx\r\n", 2, 3},      // CR LF
      {"1 rest of the line\n-\n", 1, 2},  // a sign, then its line's feed
      {"-", 0, 1},                       // a sign, then the end of the last line
      {"1\n2\n", 2, 3},                 // end of input: the line after the last
      {"1\n2", 2, 3},                   // a last line without its line feed is a line
      {"", 0, 1},
      {"12 x", 0, 2},                    // stored, then the end of input while discarding
      {"5", -1, 2},                      // a fixed-column line needs its line feed
      {"abc\n", -1, 1},
  };
  // clang-format on
  for (const std::size_t chunk : kChunks) {
    for (const auto& c : cases) {
      StringSource source(c.input, chunk);
      AnswerReader reader(source);
      std::int32_t v = 0;
      std::int64_t line = 0;
      try {
        for (int i = 0; i < c.questions; ++i) reader.read_free_integer(v, "q");
        if (c.questions < 0) {
          reader.read_fixed_integer(v, "q");
        } else {
          reader.read_free_integer(v, "q");
          reader.read_free_integer(v, "q");
        }
      } catch (const InputFailure& f) {
        line = f.line();
      }
      EXPECT_EQ(line, c.line) << ::testing::PrintToString(c.input) << ", chunk " << chunk;
    }
  }
}

TEST(InputFailure, NamesTheQuestion) {
  StringSource source("abc\n");
  AnswerReader reader(source);
  std::int32_t v = 0;
  try {
    reader.read_free_integer(v, "the number of species");
    FAIL() << "the reading returned";
  } catch (const InputFailure& f) {
    EXPECT_EQ(f.question(), "the number of species");
    EXPECT_EQ(f.rule(), ReadingRule::free_integer);
    EXPECT_EQ(expected_form(f.rule()), "a whole number");
    EXPECT_STREQ(f.what(), "Bad integer for item 1 in list input");
  }
}

}  // namespace
}  // namespace taxweight::console
