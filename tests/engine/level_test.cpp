#include "dsp/level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/flush.h"

namespace {

using plenvor::dsp::db_to_linear;
using plenvor::dsp::Lanes;
using plenvor::dsp::linear_to_db;
using plenvor::dsp::peak_of;

const float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Level, DecibelConversions) {
  struct Case {
    float linear, db;
  };
  for (auto c : {Case{1.0f, 0.0f}, Case{0.5f, -6.0206f}, Case{10.0f, 20.0f}, Case{1e-9f, -180.0f}}) {
    EXPECT_NEAR(linear_to_db(c.linear), c.db, 1e-4f) << c.linear;
    EXPECT_NEAR(db_to_linear(c.db), c.linear, c.linear * 1e-5f) << c.db;
  }
  // Below the floor, zero and NaN all read as -180 dB, scalar and four at a time.
  for (float x : {0.0f, 1e-12f, -1.0f, NaN}) EXPECT_EQ(linear_to_db(x), -180.0f) << x;
  const Lanes floor = linear_to_db(Lanes{0.0f, 1e-12f, -1.0f, NaN});
  for (int l = 0; l < 4; ++l) EXPECT_EQ(floor[l], -180.0f) << l;
}

TEST(Level, FourAtATimeAgreesWithOneAtATime) {
  for (float base = 1e-8f; base < 100.0f; base *= 3.7f) {
    const Lanes x = {base, base * 1.1f, base * 1.3f, base * 1.7f};
    const Lanes db = linear_to_db(x);
    const Lanes back = db_to_linear(db);
    for (int l = 0; l < 4; ++l) {
      EXPECT_NEAR(db[l], linear_to_db(x[l]), 2e-5f + 1e-6f * std::fabs(db[l])) << x[l];
      EXPECT_NEAR(back[l], db_to_linear(db[l]), 1e-6f * back[l]) << db[l];
    }
  }
}

TEST(Level, PeakIgnoresANaNOperand) {
  EXPECT_EQ(peak_of(-0.5f, 0.25f), 0.5f);
  EXPECT_EQ(peak_of(0.25f, -0.75f), 0.75f);
  EXPECT_EQ(peak_of(NaN, -0.75f), 0.75f);
  EXPECT_EQ(peak_of(0.3f, NaN), 0.3f);
  EXPECT_TRUE(std::isnan(peak_of(NaN, NaN)));
  // Four at a time, lane by lane the same.
  const Lanes p = peak_of(Lanes{-0.5f, NaN, 0.3f, NaN}, Lanes{0.25f, -0.75f, NaN, NaN});
  EXPECT_EQ(p[0], 0.5f);
  EXPECT_EQ(p[1], 0.75f);
  EXPECT_EQ(p[2], 0.3f);
  EXPECT_TRUE(std::isnan(p[3]));
}

// Decayed values (below 1e-20) and values that are not finite become exact zeros; the rest pass
// untouched, one at a time and four at a time alike.
TEST(Flush, SmallAndNonFiniteValuesBecomeZero) {
  using plenvor::dsp::flush_small;
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in, out;
  } cases[] = {{0.0f, 0.0f},       {9.9e-21f, 0.0f}, {-9.9e-21f, 0.0f}, {1e-40f, 0.0f},     {1e-20f, 1e-20f},
               {-1e-20f, -1e-20f}, {0.5f, 0.5f},     {-3.0f, -3.0f},    {3.4e38f, 3.4e38f}, {inf, 0.0f},
               {-inf, 0.0f},       {NaN, 0.0f},      {-NaN, 0.0f}};
  for (const auto& c : cases) {
    EXPECT_EQ(flush_small(c.in), c.out) << c.in;
    EXPECT_EQ(flush_small(Lanes{c.in, 1.0f, c.in, -1.0f})[2], c.out) << c.in;
    EXPECT_EQ(flush_small(Lanes{c.in, 1.0f, c.in, -1.0f})[1], 1.0f) << c.in;
  }
}

}  // namespace
