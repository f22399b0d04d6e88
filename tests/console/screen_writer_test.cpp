// Field rules and line output of the screen writer.
#include "console/screen_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/seeded_random.h"
#include "tests/support/test_streams.h"
#include "text/float_format.h"

namespace taxweight::console {
namespace {

using test_support::StringSink;

std::string integer_field(std::int32_t value, int width) {
  std::string out(static_cast<std::size_t>(width), '?');
  text::render_integer(value, width, out.data());
  return out;
}

std::string fixed_field(float value, int width, int decimals) {
  std::string out(static_cast<std::size_t>(width), '?');
  text::render_fixed(value, width, decimals, out.data());
  return out;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(RenderInteger, RightAlignedSignedOrAsterisks) {
  struct Case {
    std::int32_t value;
    int width;
    const char* expected;
    // clang-format off
  } cases[] = {
      {7, 2, " 7"},       {99, 2, "99"},      {100, 2, "**"},     {0, 2, " 0"},
      {-5, 3, " -5"},     {-10, 2, "**"},     {-99, 3, "-99"},    {9999, 4, "9999"},
      {10000, 4, "****"}, {-999, 4, "-999"},  {-1000, 4, "****"}, {5, 1, "5"},
      {2147483647, 10, "2147483647"},
      {-2147483647 - 1, 11, "-2147483648"},
      {-2147483647 - 1, 10, "**********"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(integer_field(c.value, c.width), c.expected) << c.value << " in width " << c.width;
  }
}

TEST(RenderFixed, RoundsTheExactValueWithTiesAwayFromZero) {
  struct Case {
    float value;
    int width;
    int decimals;
    const char* expected;
    // clang-format off
  } cases[] = {
      {2.5f, 6, 4, "2.5000"},  {2.5f, 4, 2, "2.50"},    {0.0f, 6, 4, "0.0000"},
      {0.0f, 4, 2, "0.00"},    {0.5f, 6, 4, "0.5000"},  {0.5f, 4, 2, "0.50"},
      {5.0f, 6, 4, "5.0000"},  {6.0f, 4, 2, "6.00"},    {1.0f, 4, 2, "1.00"},
      // Exactly representable ties go away from zero.
      {1.625f, 4, 2, "1.63"},  {0.125f, 4, 2, "0.13"},  {3.875f, 4, 2, "3.88"},
      {0.03125f, 6, 4, "0.0313"},
      // The single-precision value decides, not the decimal typed.
      {2.675f, 4, 2, "2.67"},  {2.345f, 4, 2, "2.35"},  {1.005f, 4, 2, "1.00"},
      // Carries into the integer digit.
      {0.995f, 4, 2, "1.00"},  {4.99996f, 6, 4, "5.0000"},
      // Too wide for the field.
      {9.996f, 4, 2, "****"},  {10.0f, 4, 2, "****"},   {10.0f, 6, 4, "******"},
      // Negative values: the sign takes the place of the leading 0.
      {-0.5f, 4, 2, "-.50"},   {-0.5f, 6, 4, "-.5000"}, {-1.5f, 4, 2, "****"},
      {-0.001f, 4, 2, "-.00"}, {-0.0f, 4, 2, "-.00"},   {-0.0f, 6, 4, "-.0000"},
      // Values of the report.
      {3.3333333f, 6, 4, "3.3333"}, {4.3333333f, 4, 2, "4.33"}, {2.6666667f, 4, 2, "2.67"},
      // Below the last decimal: only a first digit of 5 or more right after it rounds up.
      {0.00006f, 6, 4, "0.0001"}, {0.00004f, 6, 4, "0.0000"}, {1e-30f, 6, 4, "0.0000"},
      {0.5f, 2, 0, "1."},
      // Digits beyond the 23rd significant one count as zeros: the exact value
      // of 1e30f is 1000000015047466219876688855040.
      {1e30f, 40, 2, "      1000000015047466219876700000000.00"},
      {123456.0f, 12, 2, "   123456.00"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(fixed_field(c.value, c.width, c.decimals), c.expected)
        << c.value << " in width " << c.width << " with " << c.decimals << " decimals";
  }
}

TEST(RenderFixed, NamesNaNAndInfinities) {
  struct Case {
    float value;
    int width;
    const char* expected;
    // clang-format off
  } cases[] = {
      {kNaN, 4, " NaN"},       {kNaN, 6, "   NaN"},     {-kNaN, 4, " NaN"},
      {kNaN, 3, "NaN"},        {kNaN, 2, "**"},
      {kInf, 4, "+Inf"},       {kInf, 6, "  +Inf"},     {-kInf, 4, "-Inf"},
      {-kInf, 6, "  -Inf"},    {kInf, 8, "    +Inf"},   {kInf, 9, "+Infinity"},
      {-kInf, 10, " -Infinity"}, {kInf, 3, "Inf"},      {-kInf, 3, "***"},
      {kInf, 2, "**"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(fixed_field(c.value, c.width, 2), c.expected) << c.value << " in width " << c.width;
  }
}

// ---- The fast path of the fixed-point rule against its general path ------
//
// render_fixed rounds normal values from 2^-40 to 2^24 (and zero) with at
// most 11 decimals in 64-bit integers: the value is m 2^-s with m below 2^24,
// so m 10^decimals fits 64 bits and the rounding of it by 2^s is exact. It
// agrees with the rounding from 23 significant digits: below 15 decimals the
// exact value never lies within half a unit of the 23rd digit of a rounding
// boundary without lying on it, and the digit after the last decimal is
// always among the 23. These tests hold the two against each other.

struct FieldShape {
  int width;
  int decimals;
};

// The shapes of the reports first, then a spread of others.
std::vector<FieldShape> field_shapes() {
  std::vector<FieldShape> shapes = {{6, 4}, {4, 2}};
  for (int width = 1; width <= 24; ++width) {
    for (int decimals = 0; decimals <= 12; ++decimals) shapes.push_back({width, decimals});
  }
  return shapes;
}

// Compares the two ways for one value and shape; counts the comparisons made.
struct PathComparison {
  std::uint64_t compared = 0;
  std::uint64_t declined = 0;  // values the fast way leaves to the general one
  ::testing::AssertionResult operator()(float value, FieldShape shape) {
    std::string fast(static_cast<std::size_t>(shape.width), '?');
    std::string general(static_cast<std::size_t>(shape.width), '?');
    text::render_fixed_from_digits(value, shape.width, shape.decimals, general.data());
    if (!text::render_fixed_scaled(value, shape.width, shape.decimals, fast.data())) {
      ++declined;
      if (fast != std::string(fast.size(), '?')) {
        return ::testing::AssertionFailure() << "declined but wrote " << fast;
      }
      return expected_to_decline(value, shape.decimals)
                 ? ::testing::AssertionSuccess()
                 : ::testing::AssertionFailure() << "declined a value it covers";
    }
    ++compared;
    if (fast == general) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "fast \"" << fast << "\", general \"" << general << "\"";
  }
  // Zero, and normal values from 2^-40 to below 2^24 with at most 11 decimals.
  static bool expected_to_decline(float value, int decimals) {
    if (decimals > 11) return true;
    if (value == 0.0f) return false;
    const float magnitude = std::fabs(value);
    return !(magnitude >= std::numeric_limits<float>::min() && magnitude >= 0x1p-40f &&
             magnitude < 0x1p24f);
  }
};

std::string describe(float value, FieldShape shape) {
  return "value " + std::to_string(std::bit_cast<std::uint32_t>(value)) + " (" +
         std::to_string(value) + ") in width " + std::to_string(shape.width) + " with " +
         std::to_string(shape.decimals) + " decimals";
}

TEST(RenderFixedPaths, AgreeAtEveryBinaryExponent) {
  namespace ff = float_format;
  test_support::SeededRandom random(11);
  PathComparison compare;
  const std::vector<FieldShape> shapes = field_shapes();
  for (std::uint32_t biased = 0; biased < ff::kExponentField; ++biased) {
    std::vector<std::uint32_t> fractions = {0, 1, ff::kFractionMask, ff::kHiddenBit >> 1};
    for (int i = 0; i < 4; ++i) fractions.push_back(random.bits32() & ff::kFractionMask);
    for (const std::uint32_t fraction : fractions) {
      for (const std::uint32_t sign : {0u, ff::kSignBit}) {
        const float value = std::bit_cast<float>(sign | (biased << ff::kFractionBits) | fraction);
        for (const FieldShape shape : shapes) {
          ASSERT_TRUE(compare(value, shape)) << describe(value, shape);
        }
      }
    }
  }
  RecordProperty("compared", std::to_string(compare.compared));
  RecordProperty("declined", std::to_string(compare.declined));
  EXPECT_GT(compare.compared, 100000u);
}

TEST(RenderFixedPaths, AgreeOnASweepOfMillionsOfFloats) {
  test_support::SeededRandom random(12);
  PathComparison compare;
  const std::vector<FieldShape> shapes = field_shapes();
  for (int i = 0; i < 3'000'000; ++i) {
    float value = 0.0f;
    switch (i % 3) {
      case 0: {  // any finite value
        do {
          value = std::bit_cast<float>(random.bits32());
        } while (!std::isfinite(value));
        break;
      }
      case 1: {  // the covered range, up to 2^24
        const int exponent = static_cast<int>(random.below(65)) - 40;
        value = std::ldexp(1.0f + static_cast<float>(random.below(1u << 23)) * 0x1p-23f, exponent);
        break;
      }
      default: {  // at and beside the rounding boundaries of the decimals
        const int decimals = static_cast<int>(random.below(12));
        const double boundary =
            (static_cast<double>(random.below(2'000'000)) + 0.5) / std::pow(10.0, decimals);
        value = static_cast<float>(boundary);
        const int steps = static_cast<int>(random.below(5)) - 2;
        for (int s = 0; s < std::abs(steps); ++s)
          value = std::nextafter(value, steps > 0 ? 1e30f : -1e30f);
        const FieldShape shape{24, decimals};
        ASSERT_TRUE(compare(value, shape)) << describe(value, shape);
        continue;
      }
    }
    const FieldShape shape = i % 2 == 0
                                 ? shapes[random.below(2)]  // the reports' shapes
                                 : shapes[random.below(static_cast<std::uint32_t>(shapes.size()))];
    ASSERT_TRUE(compare(value, shape)) << describe(value, shape);
  }
  RecordProperty("compared", std::to_string(compare.compared));
  RecordProperty("declined", std::to_string(compare.declined));
  EXPECT_GT(compare.compared, 1'000'000u);
}

TEST(Line, ComposesItemsWithNothingBetween) {
  auto species_line = [](std::int32_t j) {
    return std::string(Line()
                           .blanks(1)
                           .literal("*")
                           .blanks(12)
                           .literal("Type the species name ")
                           .integer(j, 2)
                           .blanks(16)
                           .literal("*")
                           .view());
  };
  EXPECT_EQ(species_line(7), " *            Type the species name  7                *");
  EXPECT_EQ(species_line(100), " *            Type the species name **                *");
  EXPECT_EQ(species_line(7).size(), 55u);

  const std::string degree(Line()
                               .blanks(1)
                               .asterisks(20)
                               .blanks(2)
                               .literal("D = ")
                               .fixed(kNaN, 6, 4)
                               .blanks(2)
                               .asterisks(20)
                               .view());
  EXPECT_EQ(degree, " ********************  D =    NaN  ********************");

  // Trailing blanks of a stored text are written.
  EXPECT_EQ(Line().text("Apis-melifera       ").literal("|").view(), "Apis-melifera       |");
}

TEST(ScreenWriter, EndsEveryLineWithCarriageReturnAndLineFeed) {
  StringSink sink;
  ScreenWriter out(sink, false);
  out.write_line(Line().blanks(1).asterisks(3));
  out.write_empty_line();
  out.write_free_text("End of Program");
  out.flush();
  EXPECT_EQ(sink.bytes, " ***\r\n\r\n End of Program\r\n");
}

TEST(ScreenWriter, ToATerminalEveryLineGoesOutWhole) {
  StringSink sink;
  ScreenWriter out(sink, true);
  out.write_line("abc");
  EXPECT_EQ(sink.bytes, "abc\r\n");
  EXPECT_EQ(sink.sizes.size(), 1u);
  out.write_empty_line();
  EXPECT_EQ(sink.bytes, "abc\r\n\r\n");
  EXPECT_EQ(sink.sizes.size(), 2u);
}

TEST(ScreenWriter, ElsewhereLinesGatherInBlocksOf8192Bytes) {
  StringSink sink;
  ScreenWriter out(sink, false);
  const std::string line(100, 'x');                   // 102 bytes with the line end
  for (int i = 0; i < 80; ++i) out.write_line(line);  // 8160 bytes: all still held
  EXPECT_EQ(sink.sizes.size(), 0u);
  out.write_line(std::string(28, 'y'));  // 30 more bytes make 8190: still fits
  EXPECT_EQ(sink.sizes.size(), 0u);
  out.write_line("z");  // 3 more bytes would make 8193: the block goes out first
  EXPECT_EQ(sink.sizes.size(), 1u);
  EXPECT_EQ(sink.bytes.size(), 8190u);
  out.flush();
  EXPECT_EQ(sink.bytes.size(), 8193u);
  EXPECT_EQ(sink.bytes.substr(8190), "z\r\n");
}

TEST(ScreenWriter, LinesComposedInPlaceGoOutLikeAnyOther) {
  // Every line length, so that lines composed in place meet the end of the
  // block at every offset: the blocks must be those of the buffering rule.
  for (int length = 0; length <= 80; ++length) {
    StringSink in_place_sink;
    ScreenWriter in_place(in_place_sink, false);
    std::string expected;
    std::vector<std::size_t> expected_sizes;
    std::size_t held = 0;
    for (int i = 0; i < 300; ++i) {
      std::string line(static_cast<std::size_t>(length) + 1, '*');
      line[0] = static_cast<char>('0' + i % 10);
      in_place.write_line(in_place.line().literal(line));
      if (held + line.size() + 2 > ScreenWriter::kBlockSize) {
        expected_sizes.push_back(held);
        held = 0;
      }
      held += line.size() + 2;
      expected += line;
      expected += "\r\n";
    }
    in_place.flush();
    expected_sizes.push_back(held);
    EXPECT_EQ(in_place_sink.bytes, expected) << "lines of " << length + 1;
    EXPECT_EQ(in_place_sink.sizes, expected_sizes) << "lines of " << length + 1;
  }
}

TEST(ScreenWriter, ALineLongerThanTheBlockKeepsItsPlace) {
  StringSink sink;
  ScreenWriter out(sink, false);
  out.write_line("first");
  const std::string huge(10000, 'h');
  out.write_line(huge);
  out.write_line("last");
  out.flush();
  EXPECT_EQ(sink.bytes, "first\r\n" + huge + "\r\nlast\r\n");
}

}  // namespace
}  // namespace taxweight::console
