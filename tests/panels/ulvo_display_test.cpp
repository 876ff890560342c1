// The synthesizer panel's shared drawing: the preview cache of user tables and the filter curve's
// points against scipy's response of the same low-pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/golden.h"
#include "ulvo/display.h"

namespace plenvor::panels::ulvo {
namespace {

// Checks the preview cache and the filter curve without a GUI session. Table numbers from 160 on
// mean the user slots, and their previews are kept in the state under a key made from slot and
// content. The lookups of the first test share that cache, so their order and number decide the
// sizes it expects.
TEST(UlvoDisplay, UserPreviewsAreKeyedByTheirContentAndTheCacheHoldsThirteen) {
  UlvoState state;
  using dsp::ulvo::recipes::UserTable;
  state.derived.user[0] = UserTable{"Same", "", 1, 1, "AAAA"};
  state.derived.user[1] = UserTable{"Same", "", 1, 1, "AP8A"};
  EXPECT_NE(preview_key(0, *state.derived.user[0]), preview_key(0, *state.derived.user[1]));
  EXPECT_NE(preview_key(0, *state.derived.user[0]), preview_key(1, *state.derived.user[0]));
  const auto a = ulvo_display(state, 160);
  const auto b = ulvo_display(state, 161);
  EXPECT_NE(a, b);
  EXPECT_EQ(ulvo_display(state, 160), a);  // kept
  EXPECT_EQ(ulvo_display(state, 162), dsp::ulvo::tables::display(0));  // an empty slot
  // Two previews are cached and the empty slot added none, so eleven new names make 13.
  for (int i = 0; i < 11; ++i) {
    state.derived.user[2] = UserTable{"T" + std::to_string(i), "", 1, 1, ""};
    ulvo_display(state, 162);
  }
  EXPECT_EQ(state.previews.size(), 13u);
  // One more key finds the cache full: it is emptied, and only the newcomer remains.
  state.derived.user[2] = UserTable{"Fourteenth", "", 1, 1, ""};
  ulvo_display(state, 162);
  EXPECT_EQ(state.previews.size(), 1u);
}

TEST(UlvoDisplay, FilterCurveLiesWithinAPixelOfTheReferenceAtThreeCutoffs) {
  const ImRect rect(10, 20, 610, 220);
  const auto rows = plenvor::test::golden_rows("ulvo_filter_curve.csv");
  ASSERT_EQ(rows.size(), 3u * 121);
  // The reference holds one block of 121 points per cutoff; columns 3 and 4 are frequency and
  // level.
  for (size_t c = 0; c < 3; ++c) {
    dsp::ulvo::filter::Settings s;
    s.type = dsp::ulvo::filter::LP12;
    s.cutoff = static_cast<float>(rows[c * 121][0]);
    s.resonance = static_cast<float>(rows[c * 121][1]);
    const std::vector<ImVec2> points = response_points(rect, s);
    ASSERT_EQ(points.size(), 121u);
    for (size_t i = 0; i < 121; ++i) {
      const auto& r = rows[c * 121 + i];
      // The axes: 16 Hz..24 kHz logarithmic across, -42..+24 dB with 4 points free at each end.
      const double x = 10 + 600 * std::log(r[3] / 16) / std::log(24000.0 / 16);
      // For example, 0 dB lies at 216 - 42 / 66 * 192, about 93.8.
      const double y = 220 - 4 - (std::clamp(r[4], -42.0, 24.0) + 42) / 66 * (200 - 8);
      EXPECT_NEAR(points[i].x, x, 0.01) << s.cutoff << " point " << i;
      EXPECT_NEAR(points[i].y, y, 1.0) << s.cutoff << " point " << i << " at " << r[3] << " Hz";
    }
  }
  EXPECT_NEAR(curve_x(rect, 100), 10 + 600 * 0.25058475, 1e-3);
  // Levels above the top of the scale are held there.
  EXPECT_EQ(curve_y(rect, 60), curve_y(rect, 24));
}

}  // namespace
}  // namespace plenvor::panels::ulvo
