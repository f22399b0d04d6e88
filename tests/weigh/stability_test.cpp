// How stable a weight is: resamples of a design small enough that every
// resample can be enumerated, and species left out in turn, worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "weigh/stability.h"

namespace taxweight::datafile {
namespace {

// Species A 1 3 and B 2 4, q = 4. A resample of a species is one of four
// ordered draws: A gives mean 1 (1 1), 2 (1 3 or 3 1, sum of squares 2) or
// 3 (3 3), each 1/4, 1/2, 1/4; B likewise 2, 3 or 4. The mean square is the
// two sums of squares over 2 degrees of freedom and the lsd 4 sqrt(ms / 2).
// Where both resamples repeat one specimen the mean square is 0, so is the
// lsd, and means 1 or 3 apart differ: D = 5, in 4 of the 16 resamples. In
// every other one the means are at most 2 apart and the lsd at least
// 4 sqrt(1/2) = 2.83, so D = 0. The sample itself gives D = 0 (means 2 and
// 3, lsd 4): its grade is kept in 3/4 of the resamples.
TEST(Stability, ResamplesFollowTheDistributionOfTheirEnumeration) {
  const std::vector<float> a = {1, 3}, b = {2, 4};
  const std::vector<std::span<const float>> rows = {a, b};
  constexpr std::int64_t kReplicates = 20000;
  const Stability s = bootstrap_measured(rows, 4.0f, kReplicates, 2026, 0, grade_of(0.0f));
  EXPECT_EQ(s.samples, kReplicates);
  // The binomial's standard deviation is sqrt(3/16 / 20000) = 0.0031.
  EXPECT_NEAR(s.grade_kept, 0.75, 5 * 0.0031);
  EXPECT_EQ(s.low, 0.0);
  EXPECT_EQ(s.high, 5.0);

  // The same stream gives the same resamples; another stream others.
  const Stability again = bootstrap_measured(rows, 4.0f, kReplicates, 2026, 0, grade_of(0.0f));
  EXPECT_EQ(again.grade_kept, s.grade_kept);
  const Stability other = bootstrap_measured(rows, 4.0f, kReplicates, 2026, 1, grade_of(0.0f));
  EXPECT_NE(other.grade_kept, s.grade_kept);
}

// Five species in states of 3 and 2: D = 5 (5 - 2 sqrt 6) / 3. Leaving out
// one of the three leaves 2 and 2 (D = 0); one of the two, 3 and 1
// (D = 5 (4 - 2 sqrt 3) / 2 = 1.34, the next grade).
TEST(Stability, EachSpeciesLeftOutInTurn) {
  const std::vector<std::int32_t> counts = {3, 2};
  const float d = static_cast<float>(5 * (5 - 2 * std::sqrt(6.0)) / 3);
  const Stability s = leave_one_out_discrete(counts, grade_of(d));
  EXPECT_EQ(s.samples, 5);
  EXPECT_NEAR(s.low, 0.0, 1e-6);
  EXPECT_NEAR(s.high, 5 * (4 - 2 * std::sqrt(3.0)) / 2, 1e-5);
  EXPECT_DOUBLE_EQ(s.grade_kept, 3.0 / 5.0);

  // Two states of one species each: leaving one out leaves one state, no D.
  const std::vector<std::int32_t> pair = {1, 1};
  const Stability none = leave_one_out_discrete(pair, grade_of(5.0f));
  EXPECT_EQ(none.samples, 2);
  EXPECT_TRUE(std::isnan(none.low));
  EXPECT_DOUBLE_EQ(none.grade_kept, 0.0);
}

}  // namespace
}  // namespace taxweight::datafile
