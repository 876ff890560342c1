// The synthesizer panel's live modulation record: reach and modulated values over the routes,
// bipolar sources and labels, and the record read from a tap shaped like the synthesizer's.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/tap.h"
#include "dsp/ulvo/synth.h"
#include "dsp/ulvo/vocabulary.h"
#include "ulvo/live.h"
#include "ulvo/style/palette.h"

namespace plenvor::panels::ulvo {
namespace {

// Checks how routes and source values become what a knob shows. Most tests fill a Live by hand:
// reach gathers the routes to one destination into a span, a colour and the offset of the moment,
// and modulated applies that offset to the control's normalised position. The last test gets its
// record from read_live, which also updates the peak holds that the caller keeps between calls.
size_t row(std::string_view name) { return *dsp::ulvo::index(name); }

Live with_rows(std::vector<Route> rows) {
  Live live;
  live.rows = std::move(rows);
  return live;
}

// Numbers past the table fall back to its last entry: 1000 gives the same label as 23 and counts
// as one-sided.
TEST(UlvoLive, SourceTable) {
  const struct {
    uint32_t source;
    std::string_view label;
    bool bipolar;
  } cases[] = {{0, "NONE", false},       {1, "AMP ENV", false},    {2, "ENV 2", false},    {5, "LFO 1", true},
               {8, "LFO 4", true},       {9, "VELOCITY", false},   {10, "KEY", true},      {11, "TOUCH", false},
               {12, "WHEEL", false},     {13, "BEND", true},       {14, "RANDOM", true},   {15, "MACRO 1", false},
               {18, "MACRO 4", false},   {19, "CHAOS", false},     {20, "FOLLOW", false},  {21, "PRESSURE", false},
               {22, "SLIDE", false},     {23, "NOTE_SLIDE", false}, {1000, "NOTE_SLIDE", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(src_short(c.source), c.label) << c.source;
    EXPECT_EQ(bipolar(c.source), c.bipolar) << c.source;
  }
}

// A bipolar source swings both ways, so depths 0.3 and -0.2 add up to 0.5 on each side. A
// one-sided source moves only towards the sign of its depth, which gives -0.2 to 0.3.
TEST(UlvoLive, ReachAddsDepthsByPolarityAndTakesTheFirstRowsColour) {
  const uint32_t cutoff = static_cast<uint32_t>(row("filter1_cutoff"));
  const Live lfo = with_rows({{0, 5, cutoff, 0.3, 0}, {3, 5, cutoff, -0.2, 0}});
  ASSERT_TRUE(lfo.reach(cutoff));
  EXPECT_FLOAT_EQ(lfo.reach(cutoff)->lo, -0.5f);
  EXPECT_FLOAT_EQ(lfo.reach(cutoff)->hi, 0.5f);
  const Live env = with_rows({{0, 2, cutoff, 0.3, 0}, {3, 2, cutoff, -0.2, 0}});
  EXPECT_FLOAT_EQ(env.reach(cutoff)->lo, -0.2f);
  EXPECT_FLOAT_EQ(env.reach(cutoff)->hi, 0.3f);
  const Live mixed = with_rows({{1, 15, cutoff, 0.1, 0}, {2, 5, cutoff, 0.1, 0}});
  EXPECT_EQ(mixed.reach(cutoff)->colour, style::MACRO);
  // A destination without a route has no reach at all, rather than an empty span.
  EXPECT_FALSE(mixed.reach(cutoff + 1));
}

TEST(UlvoLive, ModulatedMovesTheControlPositionByTheOffsetNow) {
  const size_t cutoff = row("filter1_cutoff");
  // The last field names a second source that scales the route: 0.4 * 0.5 * 0.5 = 0.1. Setting
  // source 12 to 0 further down therefore silences the route.
  Live live = with_rows({{0, 5, static_cast<uint32_t>(cutoff), 0.4, 12}});
  live.src[5] = 0.5f;
  live.src[12] = 0.5f;
  ASSERT_TRUE(live.reach(cutoff));
  EXPECT_FLOAT_EQ(live.reach(cutoff)->now, 0.1f);
  const double base = 1000;
  const double moved = live.modulated(cutoff, base);
  EXPECT_NEAR(dsp::ulvo::to_norm(cutoff, static_cast<float>(moved)),
              dsp::ulvo::to_norm(cutoff, static_cast<float>(base)) + 0.1f, 1e-5);
  EXPECT_GT(moved, base);
  // An offset of exactly 0 returns the value untouched, not re-quantised through the mapping.
  live.src[12] = 0;
  EXPECT_EQ(live.modulated(cutoff, 1234.5678), 1234.5678);
  EXPECT_EQ(with_rows({}).modulated(cutoff, 777.7), 777.7);
}

TEST(UlvoLive, ReadFromTheTapTakesPeaksOnceAndWithoutATapShowsTheMacros) {
  namespace u = dsp::ulvo::synth;
  dsp::FxTap tap(0, 16);
  tap.set_meter(u::SLOT_ACTIVE, 3);
  tap.set_meter(u::SLOT_LOAD, 0.25f);
  tap.set_meter(u::SLOT_PEAK_L, 0.5f);
  tap.set_meter(u::SLOT_PEAK_R, 0.1f);
  // Each source carries its own index over 100, so a value read from the wrong slot would show.
  for (size_t i = 0; i < SOURCES; ++i) tap.set_meter(u::SLOT_SOURCES + i, static_cast<float>(i) / 100);
  dsp::ParamMap params{{"mod1_src", 5}, {"mod1_dst", 1}, {"mod1_amt", 0.5}};
  Peaks peaks{0.8f, 0.0f};
  const Live live = read_live(&tap, params, {0.1, 0.2, 0.3, 0.4}, peaks, 1.234);
  EXPECT_EQ(live.voices, 3);
  EXPECT_FLOAT_EQ(live.cpu, 0.25f);
  EXPECT_FLOAT_EQ(live.src[7], 0.07f);
  EXPECT_FLOAT_EQ(live.src[15], 0.15f);  // from the tap, not the macro parameter
  EXPECT_FLOAT_EQ(peaks.left, 0.72f);    // the hold decays past a smaller peak
  // The right hold starts at 0, so the new peak of 0.1 wins at once.
  EXPECT_FLOAT_EQ(peaks.right, 0.1f);
  EXPECT_EQ(tap.meter_unwatched(u::SLOT_PEAK_L), 0.0f);  // each peak is seen once
  EXPECT_NEAR(live.time, 1.2f, 1e-6);
  ASSERT_EQ(live.rows.size(), 1u);
  EXPECT_EQ(live.rows[0].source, 5u);

  Peaks held{1.0f, 0.5f};
  const Live off = read_live(nullptr, {}, {0.1, 0.2, 0.3, 0.4}, held, 0.07);
  EXPECT_FLOAT_EQ(off.src[15], 0.1f);
  EXPECT_FLOAT_EQ(off.src[18], 0.4f);
  EXPECT_EQ(off.src[5], 0.0f);
  EXPECT_EQ(off.voices, 0.0f);
  // Without a tap the hold falls by 0.85 per call instead of 0.9, here from 1.0 to 0.85 and from
  // 0.5 to 0.425.
  EXPECT_FLOAT_EQ(held.left, 0.85f);
  EXPECT_FLOAT_EQ(held.right, 0.425f);
  // Time is cut down to steps of 0.05: 0.07 gives 0.05, and 1.234 above gives 1.2.
  EXPECT_NEAR(off.time, 0.05f, 1e-6);
  EXPECT_TRUE(off.rows.empty());
}

}  // namespace
}  // namespace plenvor::panels::ulvo
