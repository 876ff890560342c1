#include "dsp/more/chorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::more::Chorus;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

// The left output for a unit impulse at frame `at` on both channels.
std::vector<float> impulse_response(const ParamMap& params, size_t n, size_t at = 0) {
  Stereo s = stereo(std::vector<float>(n));
  s.left[at] = s.right[at] = 1.0f;
  Stereo out = rendered<Chorus>(params, s, SR);
  return out.left;
}

TEST(Chorus, PassesAudioUntouchedBeforePrepareAndAtMixZero) {
  const Stereo input = stereo(pink_noise(7, 4800, 0.5));
  Chorus unprepared;
  Stereo a = input;
  run(unprepared, a, SR);
  EXPECT_EQ(a.left, input.left);
  EXPECT_EQ(unprepared.tap()->meter(Chorus::METER_PEAK), 0.0f);  // no meters either

  const Stereo b = rendered<Chorus>({{"mix", 0}, {"feedback", 0.9}, {"depth_ms", 10}}, input, SR);
  EXPECT_EQ(b.left, input.left);
  EXPECT_EQ(b.right, input.right);
}

// With no sweep the wet signal is the input exactly `delay_ms` late, under half the dry signal;
// the delay never goes below 0.5 ms nor beyond the line (100 ms less two samples).
TEST(Chorus, FixedDelayIsExactAndHeldWithinTheLine) {
  struct Case {
    double delay_ms;
    size_t want;  // frames
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c :
       {Case{12, 576}, Case{40, 1920}, Case{1000, 4798}, Case{-5, 24}, Case{0.2, 24}, Case{nan, 24}}) {
    const auto ir = impulse_response({{"mix", 1}, {"depth_ms", 0}, {"delay_ms", c.delay_ms}}, 6000);
    EXPECT_NEAR(ir[0], 0.5f, 1e-6f) << c.delay_ms;
    for (size_t i = 1; i < ir.size(); ++i) {
      if (i == c.want) {
        EXPECT_NEAR(ir[i], 1.0f, 1e-4f) << c.delay_ms;
      } else {
        ASSERT_NEAR(ir[i], 0.0f, 1e-4f) << c.delay_ms << " at " << i;
      }
    }
  }
}

// delay 1 ms with depth 10 ms at 8 Hz: three quarters into the first cycle the sine is at -1, so
// the delay sits at its floor of 0.5 ms (24 frames).
TEST(Chorus, SweepBelowHalfAMillisecondSitsAtTheFloor) {
  const auto ir =
      impulse_response({{"mix", 1}, {"rate_hz", 8}, {"depth_ms", 10}, {"delay_ms", 1}}, 6000, 4500);
  EXPECT_NEAR(ir[4500 + 24], 1.0f, 1e-4f);
  EXPECT_NEAR(ir[4500 + 23], 0.0f, 1e-4f);
  EXPECT_NEAR(ir[4500 + 25], 0.0f, 1e-4f);
}

TEST(Chorus, LinesStayBoundedAndFiniteAtExtremeSettings) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const ParamMap& params :
       {ParamMap{{"delay_ms", 40}, {"depth_ms", 10}, {"rate_hz", 8}, {"feedback", 0.9}},
        ParamMap{{"delay_ms", 1}, {"depth_ms", 10}, {"rate_hz", 8}, {"feedback", 0.9}},
        ParamMap{{"delay_ms", 1e9}, {"depth_ms", 1e9}, {"rate_hz", 1e6}, {"mix", 1}},
        ParamMap{{"delay_ms", inf}, {"depth_ms", -inf}, {"rate_hz", -3}, {"mix", 1}}}) {
    Chorus c = prepared<Chorus>(params, SR);
    ASSERT_EQ(c.line_length(), 4800u);
    Stereo s = stereo(pink_noise(3, 48000, 0.9));
    run(c, s, SR, 100);
    EXPECT_TRUE(all_finite(s.left) && all_finite(s.right));
    const float phase = c.tap()->meter(Chorus::METER_PHASE);
    EXPECT_TRUE(phase >= 0.0f && phase < 1.0f) << phase;
  }
}

// The right channel's sweep runs a quarter cycle ahead: at the start its delay is already the
// longest (sin(pi / 2) = 1), while the left one sits at the base delay.
TEST(Chorus, RightSweepLeadsByAQuarterCycle) {
  Stereo s = stereo(std::vector<float>(4000));
  s.left[0] = s.right[0] = 1.0f;
  s = rendered<Chorus>({{"mix", 1}, {"rate_hz", 0.05}, {"depth_ms", 10}, {"delay_ms", 20}}, s, SR);
  auto arrival = [](const std::vector<float>& x) {
    double weighted = 0, total = 0;
    for (size_t i = 1; i < x.size(); ++i) weighted += double(i) * x[i], total += x[i];
    return weighted / total;
  };
  EXPECT_NEAR(arrival(s.left), 960.0, 5.0);    // 20 ms, nudged a little by the slow sweep
  EXPECT_NEAR(arrival(s.right), 1440.0, 5.0);  // 30 ms
}

TEST(Chorus, MetersShowThePhaseAndTheOutputPeak) {
  Chorus c = prepared<Chorus>({{"rate_hz", 0.8}}, SR);
  Stereo s = stereo(sine(440, SR, 60000, 0.25));
  s.right[123] = -0.9f;
  run(c, s, SR, 500);
  EXPECT_NEAR(c.tap()->meter(Chorus::METER_PHASE), std::fmod(60000 * 0.8 / 48000, 1.0), 2e-3);
  // The last block's peak: the dry sine at 0.8 plus the wet one at 0.4, never above 1.2 x 0.25.
  const float peak = c.tap()->meter(Chorus::METER_PEAK);
  EXPECT_GT(peak, 0.1f);
  EXPECT_LE(peak, 0.3f);
  float a = 0, b = 0;
  c.process({&a, 0}, {&b, 0}, ProcessCtx{});
  EXPECT_NEAR(c.tap()->meter(Chorus::METER_PHASE), std::fmod(60000 * 0.8 / 48000, 1.0), 2e-3);
  EXPECT_EQ(c.tap()->meter(Chorus::METER_PEAK), 0.0f);
}

// A full cycle at 0.8 Hz takes 1.25 s: the phase comes back to where it started.
TEST(Chorus, PhaseCompletesACycleEveryPeriod) {
  Chorus c = prepared<Chorus>({{"rate_hz", 0.8}}, SR);
  Stereo s = stereo(std::vector<float>(60000));
  run(c, s, SR, 256);
  const float phase = c.tap()->meter(Chorus::METER_PHASE);
  EXPECT_TRUE(phase < 1e-3f || phase > 1.0f - 1e-3f) << phase;
}

// After a reset the output is that of a fresh chorus: no echoes, and the sweep from its start.
TEST(Chorus, ResetGivesTheOutputOfAFreshChorus) {
  const ParamMap params = {{"mix", 1}, {"feedback", 0.9}, {"delay_ms", 5}, {"rate_hz", 3}};
  Chorus c = prepared<Chorus>(params, SR);
  Stereo s = stereo(pink_noise(5, 4801, 0.5));
  run(c, s, SR);
  EXPECT_NO_ALLOC(c.reset());
  const Stereo after = stereo(sine(700, SR, 4800, 0.5));
  Stereo got = after;
  run(c, got, SR);
  const Stereo want = rendered<Chorus>(params, after, SR);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.right, want.right);
}

TEST(Chorus, AudioThreadCallsNeverAllocate) {
  Chorus c = prepared<Chorus>({}, SR);
  Stereo s = stereo(pink_noise(9, 1024, 0.5));
  const ParamMap params = {{"rate_hz", 3}, {"depth_ms", 8}, {"feedback", 0.5}};
  EXPECT_NO_ALLOC(c.set_params(params));
  EXPECT_NO_ALLOC(c.process(s.left, s.right, ProcessCtx{}));
  EXPECT_NO_ALLOC(c.reset());
}

// One non-finite sample costs its own moment: the line takes silence in its place.
TEST(Chorus, RecoversFromANonFiniteSample) {
  Chorus c = prepared<Chorus>({{"feedback", 0.9}, {"delay_ms", 2}}, SR);
  Stereo s = stereo(sine(300, SR, 9600, 0.5));
  s.left[1000] = std::numeric_limits<float>::quiet_NaN();
  s.right[1000] = std::numeric_limits<float>::infinity();
  run(c, s, SR);
  EXPECT_TRUE(all_finite(std::span(s.left).subspan(1001)));
  EXPECT_TRUE(all_finite(std::span(s.right).subspan(1001)));
}

}  // namespace
