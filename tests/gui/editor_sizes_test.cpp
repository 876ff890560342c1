// Editor sizes: the table per plug-in id, the bounds, the memory of last sizes and the rounding
// of points to pixels.
#include <gtest/gtest.h>

#include "gui/sizes.h"

namespace plenvor::clap::gui {
namespace {

TEST(EditorSizes, TablePerPluginId) {
  struct Case {
    const char* id;
    Size initial, minimum;
  };
  // "Gate" differs from "gate" only in its capital, yet it gets 1280x800 with a 900x560 minimum,
  // not the gate's 1040x640 and 720x480.
  const Case cases[] = {
      {"chop", {1280, 800}, {760, 520}},     {"ulvo", {1280, 800}, {600, 280}},
      {"kavra", {1280, 800}, {880, 440}},    {"tovrin", {1280, 800}, {640, 440}},
      {"tonnell", {1280, 800}, {760, 520}},  {"lindell", {1280, 800}, {760, 420}},
      {"vocoder", {1040, 640}, {720, 480}},  {"synth", {1280, 800}, {900, 560}},
      {"drums", {1280, 800}, {900, 560}},    {"gate", {1040, 640}, {720, 480}},  // an effect with a panel
      {"sampled", {1280, 800}, {900, 560}},  {"Gate", {1280, 800}, {900, 560}},  // ids compare exactly
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizes(c.id).initial, c.initial) << c.id;
    EXPECT_EQ(sizes(c.id).minimum, c.minimum) << c.id;
  }
}

// Each axis is clamped on its own: for the gate, a width of 3000 drops to 2400 while a height of
// 100 rises to 480. The minimum depends on the id, so kavra's 880 lifts a width of 640, while its
// height of 480 is already above 440 and stays.
TEST(EditorSizes, ClampRaisesToTheMinimumAndLowersToTheMaximum) {
  EXPECT_EQ(clamp("gate", {3000, 100}), (Size{2400, 480}));
  EXPECT_EQ(clamp("kavra", {640, 480}), (Size{880, 480}));
  EXPECT_EQ(clamp("gate", {0, 99999}), (Size{720, 1500}));
  EXPECT_EQ(clamp("gate", {900, 600}), (Size{900, 600}));
}

TEST(EditorSizes, LastSizeIsKeptPerPluginId) {
  // These ids are made up for this test, so the lookup starts with nothing stored and the real
  // rows' sizes stay untouched.
  EXPECT_FALSE(last_size("eq-memory-test"));
  remember_size("eq-memory-test", {900, 600});
  remember_size("eq-memory-test", {910, 610});
  EXPECT_EQ(last_size("eq-memory-test"), (Size{910, 610}));
  EXPECT_FALSE(last_size("gate-memory-test"));
}

TEST(EditorSizes, PointsToPixelsRoundHalfAwayFromZero) {
  EXPECT_EQ(to_pixels(1040, 2), 2080u);
  EXPECT_EQ(to_pixels(640, 2), 1280u);
  EXPECT_EQ(to_pixels(1041, 1.5), 1562u);  // 1561.5
  EXPECT_EQ(to_pixels(0, 1), 1u);          // never empty
  EXPECT_EQ(to_points(2080, 2), 1040u);
  // 1562 / 1.5 is 1041.33, which rounds back to the 1041 points that gave 1562 pixels above.
  EXPECT_EQ(to_points(1562, 1.5), 1041u);
}

}  // namespace
}  // namespace plenvor::clap::gui
