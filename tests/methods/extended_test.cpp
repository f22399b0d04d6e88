// The conversions to single precision of methods/extended.h, which must round
// on every target, the x87 of 32-bit x86 included.
#include "methods/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

namespace taxweight::methods {
namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(IntegerToFloat, NearestWithTiesToEven) {
  struct Case {
    std::int64_t value;
    float expected;  // exactly representable: the nearest float, worked out by hand
    // clang-format off
  } cases[] = {
      {0, 0.0f},
      {1, 1.0f},
      {16777216, 16777216.0f},  // 2^24: the last integer with spacing 1
      {16777217, 16777216.0f},  // halfway between 2^24 and 2^24 + 2: the even one
      {16777219, 16777220.0f},  // halfway between 2^24 + 2 and 2^24 + 4: the even one
      {33554434, 33554432.0f},  // spacing 4: 2^25 + 2 is halfway, to 2^25
      {(std::int64_t{1} << 40) + (std::int64_t{1} << 16), 1099511627776.0f},      // halfway: down
      {(std::int64_t{1} << 40) + (std::int64_t{1} << 16) + 1, 1099511758848.0f},  // past it: up
      // 19 states of 3 and one of 2, spacing 256 from 2^31: 9080167.71 steps, up to 9080168.
      {2324522934, 2324523008.0f},
      // 3^32 * 4, 100 species: spacing 2^29 from 2^52, 13806076.26 steps, down to 13806076.
      {7412080755407364, 7412080613261312.0f},
      // The carry out of the significand: 2^63 - 1 becomes 2^63.
      {std::numeric_limits<std::int64_t>::max(), 9223372036854775808.0f},
      {-16777219, -16777220.0f},
      {std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0f},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(bits(to_float(c.value)), bits(c.expected)) << c.value;
  }
}

// Where float arithmetic is single precision the hardware conversion rounds
// correctly: it must agree everywhere, over every width of product.
TEST(IntegerToFloat, AgreesWithTheHardwareWhereFloatIsSingle) {
  if (kFloatHasExcessPrecision) GTEST_SKIP() << "float arithmetic runs in a wider format here";
  std::mt19937_64 random(20240611);
  for (int width = 1; width <= 63; ++width) {
    for (int i = 0; i < 2000; ++i) {
      const std::int64_t value = static_cast<std::int64_t>(random() >> (64 - width));
      ASSERT_EQ(bits(to_float(value)), bits(static_cast<float>(value))) << value;
      ASSERT_EQ(bits(to_float(-value)), bits(static_cast<float>(-value))) << -value;
    }
  }
}

// A result of the extended steps is rounded once, straight to single
// precision, not through double.
TEST(ExtendedToFloat, RoundsOnceOnStore) {
  // 1/3 in the 64-bit significand is 0.333...33 (below 1/3), rounded to 0.33333334.
  EXPECT_EQ(bits((Extended(1) / Extended(3)).to_float()), 0x3EAAAAABu);
  // 1 + 2^-24 + 2^-60 lies just past the midpoint of 1 and 1 + 2^-23: up.
  // Through double it would lose the 2^-60, land on the midpoint and go to
  // the even 1, as the midpoint itself does.
  const Extended tiny = Extended(1) / Extended(16777216);
  const Extended just_past = Extended(1) + tiny + tiny / Extended(1 << 30) / Extended(1 << 6);
  EXPECT_EQ(bits(just_past.to_float()), 0x3F800001u);
  EXPECT_EQ(bits((Extended(1) + tiny).to_float()), 0x3F800000u);
}

}  // namespace
}  // namespace taxweight::methods
