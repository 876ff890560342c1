/*
 * Checks the amp at two levels: its building blocks, amp_filters and amp_tube, called directly,
 * and the whole processor rendering sines. Curve and gain figures are compared with golden CSV
 * rows, while parameter rules are checked by comparing two renders for exact equality. Such
 * comparisons work because rendered builds a new Amp each time, so no filter state carries over.
 */
#include "dsp/more/amp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::FilterKind;
using plenvor::dsp::ParamMap;
using plenvor::dsp::more::Amp;
using plenvor::dsp::more::amp_filters;
using plenvor::dsp::more::amp_tube;
using plenvor::test::golden_rows;
using plenvor::test::Stereo;

TEST(Amp, FilterListIsTheToneStackThenTheCabinet) {
  const auto stack = amp_filters(false, 3, -2, 1, 4);
  ASSERT_EQ(stack.size(), 4u);
  EXPECT_EQ(stack[0].kind, FilterKind::LowShelf);
  EXPECT_EQ(stack[0].db, 3.0f);
  EXPECT_EQ(stack[3].hz, 4200.0f);
  const auto all = amp_filters(true, 3, -2, 1, 4);
  // The cabinet adds six filters after the four tone ones, from a high-pass at index 4 to a
  // low-pass at index 9.
  ASSERT_EQ(all.size(), 10u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(all[i].hz, stack[i].hz);
  EXPECT_EQ(all[4].kind, FilterKind::HighPass);
  EXPECT_EQ(all[9].kind, FilterKind::LowPass);
  EXPECT_EQ(all[9].hz, 6000.0f);
}

TEST(Amp, TubeCurveIsZeroAtZeroAndAsymmetric) {
  for (const auto& row : golden_rows("amp_tube.csv"))
    EXPECT_NEAR(amp_tube(float(row[0]), float(row[1])), row[2], 2e-6) << row[0] << " " << row[1];
  // Zero in must give exactly zero out, so the curve itself adds no offset to silence.
  EXPECT_EQ(amp_tube(0.0f, 0.15f), 0.0f);
  EXPECT_NE(amp_tube(1.0f, 0.15f), -amp_tube(-1.0f, 0.15f));
}

Stereo rendered(const ParamMap& params, Stereo signal) {
  Amp a;
  a.prepare(48000.0f, 1024);
  a.set_params(params);
  plenvor::test::run(a, signal, 48000.0f);
  return signal;
}

TEST(Amp, CleanSmallSignalGainIsTheFiltersTimesTheTubeSlope) {
  const auto rows = golden_rows("amp_small_signal.csv");
  ASSERT_EQ(rows.size(), 10u);
  for (const auto& row : rows) {
    const double f = row[1];
    // An amplitude of 0.001 keeps the tube curve close to its slope at zero, so the gain is
    // practically linear. Each row holds the cab switch, the frequency and the expected gain in
    // dB.
    const auto tone = plenvor::test::sine(f, 48000.0, 48000, 0.001);
    const Stereo out = rendered({{"model", 0}, {"gain_db", 0}, {"cab", row[0]}, {"level_db", 0}},
                                plenvor::test::stereo(tone));
    // Drops the first half second so that the filters' start-up does not enter the measured
    // amplitude.
    const std::vector<float> settled(out.left.begin() + 24000, out.left.end());
    const double gain = plenvor::test::tone_amplitude(settled, f, 48000.0) / 0.001;
    EXPECT_NEAR(plenvor::test::to_db(gain), row[2], 0.05) << "cab " << row[0] << " at " << f << " Hz";
  }
}

TEST(Amp, ModelRoundsHalvesUpAndClamps) {
  const Stereo tone = plenvor::test::stereo(plenvor::test::sine(220.0, 48000.0, 4096, 0.3));
  const Stereo high = rendered({{"model", 2}}, tone);
  // 1.5 rounds to 2 and 7 clamps to 2, so both match the model 2 render; model 1 must differ, or
  // the equalities would prove nothing.
  EXPECT_EQ(rendered({{"model", 1.5}}, tone).left, high.left);
  EXPECT_EQ(rendered({{"model", 7}}, tone).left, high.left);
  EXPECT_NE(rendered({{"model", 1}}, tone).left, high.left);
}

TEST(Amp, AbsentLevelFallsBackToMinusSixDecibels) {
  const Stereo tone = plenvor::test::stereo(plenvor::test::sine(440.0, 48000.0, 4096, 0.1));
  const Stereo absent = rendered({{"model", 0}}, tone);
  const Stereo six = rendered({{"model", 0}, {"level_db", -6}}, tone);
  EXPECT_EQ(absent.left, six.left);
}

TEST(Amp, StaysFiniteAtExtremesAndAllocatesNothing) {
  Amp a;
  a.prepare(48000.0f, 1024);
  std::vector<float> l = plenvor::test::sine(80.0, 48000.0, 1024, 1.0), r = l;
  // Built before the guarded statement, as are the buffers, so that only the amp's own calls are
  // counted. A gain of 48 dB is a factor of about 251 on a full-scale sine.
  const ParamMap loud = {{"model", 2},   {"gain_db", 48},  {"bass", 12},    {"mid", 12},
                         {"treble", 12}, {"presence", 12}, {"level_db", 12}};
  EXPECT_NO_ALLOC(a.set_params(loud); a.process(l, r, {}); a.reset());
  EXPECT_TRUE(plenvor::test::all_finite(l));
  EXPECT_FALSE(plenvor::test::any_subnormal(l));
}

}  // namespace
