// The comparison of two means in single precision first against the
// method's comparison in extended precision, on seeded pairs at and about
// one lsd apart, far apart in magnitude, subnormal, infinite and NaN, and
// on every kind of lsd.
#include "methods/means_alike.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/seeded_random.h"

namespace taxweight::methods {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using test_support::SeededRandom;

float any_float(SeededRandom& random) { return std::bit_cast<float>(random.bits32()); }

// A float of moderate magnitude, 2^-30 to 2^30, either sign.
float moderate(SeededRandom& random) {
  const float m = std::ldexp(1.0f + static_cast<float>(random.below(1u << 23)) / 8388608.0f,
                             static_cast<int>(random.below(61)) - 30);
  return random.below(2) == 0 ? m : -m;
}

// The floats about x: a few steps each way.
std::vector<float> about(float x) {
  std::vector<float> v{x};
  float up = x, down = x;
  for (int i = 0; i < 3; ++i) {
    up = std::nextafter(up, kInf);
    down = std::nextafter(down, -kInf);
    v.push_back(up);
    v.push_back(down);
  }
  return v;
}

void expect_same(float a, float b, float lsd) {
  EXPECT_EQ(means_alike(a, b, lsd), means_alike_in_extended(a, b, lsd))
      << std::hexfloat << "a " << a << " b " << b << " lsd " << lsd;
}

TEST(MeansAlike, AnyBitsDecideAsTheExtendedComparison) {
  SeededRandom random(11);
  for (int n = 0; n < 200000; ++n)
    expect_same(any_float(random), any_float(random), any_float(random));
}

TEST(MeansAlike, PairsAboutOneLsdApartDecideAsTheExtendedComparison) {
  SeededRandom random(12);
  for (int n = 0; n < 20000; ++n) {
    const float a = moderate(random);
    const float lsd = std::fabs(moderate(random));
    // b at a plus or minus the lsd in single precision, and the floats
    // about it; the lsd and the floats about it.
    for (const float l : about(lsd)) {
      for (const float b : about(a + lsd)) expect_same(a, b, l);
      for (const float b : about(a - lsd)) expect_same(a, b, l);
      // Their difference exactly the lsd where a - lsd is exact.
      expect_same(a, static_cast<float>(static_cast<double>(a) - lsd), l);
    }
  }
}

TEST(MeansAlike, MeansFarApartInMagnitudeDecideAsTheExtendedComparison) {
  SeededRandom random(13);
  for (int n = 0; n < 20000; ++n) {
    const float a = moderate(random);
    // b far below a in magnitude: their difference needs more bits than
    // either precision holds, and lies just off a.
    const float b = std::ldexp(moderate(random), -static_cast<int>(20 + random.below(100)));
    for (const float l : about(std::fabs(a))) {
      expect_same(a, b, l);
      expect_same(b, a, l);
      expect_same(a, -b, l);
    }
    for (const float l : about(std::fabs(b))) expect_same(b, std::nextafter(b, kInf), l);
  }
}

TEST(MeansAlike, SpecialValuesDecideAsTheExtendedComparison) {
  const float kSpecial[] = {0.0f,          -0.0f,          1e-45f, -1e-45f, 1.17549435e-38f,
                            3.4028235e38f, -3.4028235e38f, kInf,   -kInf,   kNaN,
                            -kNaN,         1.0f,           -1.0f,  0.1f,    2.955f};
  for (const float a : kSpecial) {
    for (const float b : kSpecial) {
      for (const float lsd : kSpecial) {
        for (const float l : about(lsd)) expect_same(a, b, l);
      }
    }
  }
}

TEST(MeansAlike, TiesAreAlikeUnderAnyLsdFromZeroUp) {
  SeededRandom random(14);
  for (int n = 0; n < 1000; ++n) {
    const float a = moderate(random);
    for (const float lsd : {0.0f, -0.0f, 1e-45f, std::fabs(a), kInf}) {
      expect_same(a, a, lsd);
      EXPECT_TRUE(means_alike(a, a, lsd));
    }
  }
}

}  // namespace
}  // namespace taxweight::methods
