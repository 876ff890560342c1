/*
 * Checks the snapping of classic-unit parameters at two levels: snap takes an id, a name and a
 * value and returns the value to use, while nearest returns only an index into a list of steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/classic/snap.h"

namespace {

using plenvor::dsp::classic::nearest;
using plenvor::dsp::classic::snap;

TEST(Snap, Table) {
  struct Case {
    const char* id;
    const char* name;
    double value, want;
  };
  const Case cases[] = {
      {"buscomp", "ratio", 6, 4},  // log distance, not linear
      {"fet", "ratio", 6, 8},
      {"fet", "ratio", 100, 20},
      {"buscomp", "attack_ms", 0, 0.1},  // at or below 1e-6 counts as 1e-6
      {"buscomp", "attack_ms", -5, 0.1},
      {"buscomp", "attack_ms", 2, 3},
      {"buscomp", "release_s", 5, 1.2},
      {"buscomp", "release_s", 0.6, 0.6},  // the clean decimal, not its float approximation
      {"buscomp", "auto_release", 0.5, 1},
      {"fet", "all", 0.5, 1},
      {"fet", "all", 0.49, 0},
      {"opto", "limit", 0.7, 1},
      {"clipper", "delta", 0.2, 0},
      {"compressor", "ratio", 6, 6},  // only the four classic ids snap
      {"opto", "peak_reduction", 0.37, 0.37},
      {"Fet", "ratio", 6, 6},
  };
  // EXPECT_EQ compares doubles exactly, so a step returned as a widened float, such as 0.1f, would
  // fail.
  for (const auto& c : cases)
    EXPECT_EQ(snap(c.id, c.name, c.value), c.want) << c.id << "." << c.name << "=" << c.value;
}

TEST(Snap, NaNValues) {
  EXPECT_EQ(snap("fet", "ratio", std::nan("")), 4.0);  // NaN counts as the floor
  // An id that doesn't snap hands NaN back; isnan is needed because NaN never equals itself.
  EXPECT_TRUE(std::isnan(snap("compressor", "ratio", std::nan(""))));
}

TEST(Snap, NearestTiesGoToTheEarlierEntry) {
  const float tie[] = {1.0f, 4.0f};
  // Both distances must come out as the same float, ln 2, or the next check would not test a tie.
  ASSERT_EQ(std::fabs(std::log(2.0f / 1.0f)), std::fabs(std::log(2.0f / 4.0f)));
  EXPECT_EQ(nearest(tie, 2.0f), 0u);
  const float two[] = {4.0f, 8.0f};
  // An empty list also gives 0, so the index alone doesn't prove an entry exists.
  EXPECT_EQ(nearest({}, 3.0f), 0u);
  const float one[] = {3.0f};
  EXPECT_EQ(nearest(one, 1000.0f), 0u);
  EXPECT_EQ(nearest(two, 7.0f), 1u);
}

}  // namespace
