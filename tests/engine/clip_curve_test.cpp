// The clipper's static transfer curve against numpy's model of it.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/classic/clip_curve.h"
#include "support/golden.h"

namespace plenvor::dsp::classic {
namespace {

TEST(ClipTransfer, MatchesTheNumpyModel) {
  const auto rows = test::golden_rows("clipper_curve.csv");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 4u);
    const float c = static_cast<float>(std::pow(10.0, r[0] / 20));
    EXPECT_NEAR(clip_transfer(static_cast<float>(r[2]), c, static_cast<float>(r[1])), r[3], 2e-6)
        << "ceiling " << r[0] << " dB, shape " << r[1] << ", input " << r[2];
  }
}

TEST(ClipTransfer, HardAndFullySoftEnds) {
  EXPECT_EQ(clip_transfer(0.3f, 0.5f, 0), 0.3f);
  EXPECT_EQ(clip_transfer(1.5f, 0.5f, 0), 0.5f);
  EXPECT_EQ(clip_transfer(1.5f, 0.5f, -1), 0.5f);  // a shape below 0 is hard
  EXPECT_NEAR(clip_transfer(0.7f, 1, 1), std::tanh(0.7f), 1e-7);  // shape 1 at 0 dB: tanh over the plot
  EXPECT_NEAR(clip_transfer(0.7f, 1, 3), std::tanh(0.7f), 1e-7);  // above 1 as 1
  EXPECT_LE(clip_transfer(100, 0.8f, 0.5f), 0.8f);
}

}  // namespace
}  // namespace plenvor::dsp::classic
