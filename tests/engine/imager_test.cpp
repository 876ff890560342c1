/*
 * Checks a stereo processor that scales the side signal by a width, takes bass out of the side,
 * trims the output level and meters the result. Tests typically prepare an instance with some
 * parameters at 48 kHz, run a Stereo buffer through it in place, then inspect that buffer and the
 * meters read through the tap. Expected values come from the input itself, from mid/side
 * arithmetic or from golden CSV rows.
 */
#include "dsp/more/imager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::more::Imager;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

float meter(const Imager& p, size_t slot) { return p.tap()->meter(slot); }

TEST(Imager, DefaultsPassAudioUnchangedAndTheCorrelationReadsItsEnds) {
  Stereo input{pink_noise(1, 9600, 0.4), pink_noise(2, 9600, 0.4)};
  const Stereo out = rendered<Imager>({}, input, SR);
  for (size_t i = 0; i < input.size(); ++i) {
    ASSERT_NEAR(out.left[i], input.left[i], 1e-7f) << i;
    ASSERT_NEAR(out.right[i], input.right[i], 1e-7f) << i;
  }
  struct Case {
    float sign;  // right = sign x left
    float want;
  };
  for (const Case c : {Case{1, 1}, Case{-1, -1}, Case{0, 0}}) {
    // Case 0 silences both channels, so the correlation has no energy to divide by and must read 0
    // instead of NaN.
    std::vector<float> l = sine(200, SR, 48000, c.sign == 0 ? 0.0 : 0.5), r = l;
    for (float& v : r) v *= c.sign;
    Imager p = prepared<Imager>({}, SR);
    Stereo s{l, r};
    run(p, s, SR);
    EXPECT_NEAR(meter(p, Imager::METER_CORRELATION), c.want, 1e-4) << c.sign;
  }
}

// After two seconds (over 13 time constants) the meters agree with numpy on whole periods.
TEST(Imager, MetersAgreeWithTheOracleOnSteadySignals) {
  const auto rows = golden_rows("imager_meters.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    // Columns 0 to 4 describe the signal and the width, with the phase in degrees; columns 5 and 6
    // hold the expected correlation and side-to-mid ratio in dB.
    const double a = row[0], b = row[1], phase = row[2] * M_PI / 180, c = row[3], width = row[4];
    Stereo s{std::vector<float>(96000), std::vector<float>(96000)};
    for (size_t i = 0; i < s.size(); ++i) {
      const double t = double(i) / SR;
      s.left[i] = float(a * std::sin(2 * M_PI * 440 * t));
      s.right[i] = float(b * std::sin(2 * M_PI * 440 * t + phase) + c * std::sin(2 * M_PI * 660 * t));
    }
    Imager p = prepared<Imager>({{"width", width}}, SR);
    run(p, s, SR);
    EXPECT_NEAR(meter(p, Imager::METER_CORRELATION), row[5], 0.01)
        << a << "," << b << "," << row[2] << "," << width;
    // A side that is exactly zero reads the floor: within a dB or two of it, as the mid's average ripples.
    EXPECT_NEAR(meter(p, Imager::METER_SIDE_TO_MID), row[6], row[6] < -100 ? 1.0 : 0.1) << a << "," << b;
    // run() has overwritten s with the output, so the peaks are taken after processing. They must
    // match the largest magnitude of the last 256 samples exactly.
    float peak_l = 0, peak_r = 0;
    for (size_t i = s.size() - 256; i < s.size(); ++i)
      peak_l = std::max(peak_l, std::fabs(s.left[i])), peak_r = std::max(peak_r, std::fabs(s.right[i]));
    EXPECT_EQ(meter(p, Imager::METER_PEAK_LEFT), peak_l);
    EXPECT_EQ(meter(p, Imager::METER_PEAK_RIGHT), peak_r);
  }
}

// A pure side tone loses what two cookbook high-passes at the bass-mono frequency take from it;
// a mono tone at the same frequency passes untouched.
TEST(Imager, BassMonoRemovesTheSideBelowItsFrequency) {
  const auto rows = golden_rows("bass_mono_side.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const double corner = row[1], freq = row[2];
    // Four seconds are rendered and only the last two measured, so the filters' starting transient
    // does not reach the result.
    const size_t n = 4 * size_t(SR);
    // With right = -left the mid is zero and the side equals left, so the side's amplitude going
    // in is 0.5.
    std::vector<float> l = sine(freq, SR, n, 0.5), r = l;
    for (float& v : r) v = -v;
    Stereo s{l, r};
    Imager p = prepared<Imager>({{"mono_below", corner}}, SR);
    run(p, s, SR);
    std::vector<float> side(n / 2);
    for (size_t i = 0; i < side.size(); ++i) side[i] = (s.left[n / 2 + i] - s.right[n / 2 + i]) * 0.5f;
    const double got = to_db(tone_amplitude(side, freq, SR) / 0.5);
    EXPECT_NEAR(got, row[3], row[3] < -40 ? 1.0 : 0.05) << corner << " Hz at " << freq;

    // Equal channels give a side of exactly zero, so nothing is filtered and the comparison can be
    // exact.
    Stereo mono = stereo(sine(freq, SR, 9600, 0.5));
    const Stereo original = mono;
    Imager q = prepared<Imager>({{"mono_below", corner}}, SR);
    run(q, mono, SR);
    for (size_t i = 0; i < mono.size(); ++i) ASSERT_EQ(mono.left[i], original.left[i]) << i;
  }
}

TEST(Imager, BassMonoStartsAtTwentyHertz) {
  // At 19 Hz the bass-mono stage is still off and the 15 Hz side keeps its 0.5 amplitude; at 20 Hz
  // it acts.
  for (const double below : {19.0, 20.0}) {
    std::vector<float> l = sine(15, SR, 96000, 0.5), r = l;
    for (float& v : r) v = -v;
    Stereo s{l, r};
    Imager p = prepared<Imager>({{"mono_below", below}}, SR);
    run(p, s, SR);
    const double side = tone_amplitude(std::span(s.left).subspan(48000), 15, SR);
    if (below < 20) {
      EXPECT_NEAR(side, 0.5, 5e-3);
    } else {
      EXPECT_LT(side, 0.5 * 0.5);  // a fourth-order slope, 0.6 octave below 20 Hz
    }
  }
}

TEST(Imager, WidthZeroMakesMonoAndTheSideMeterFalls) {
  // Tones of different frequency are uncorrelated: each has mean square 0.2 * 0.2 / 2 = 0.02, so
  // their half sum has (0.02 + 0.02) / 4 = 0.01.
  Stereo s{sine(300, SR, 96000, 0.2), sine(500, SR, 96000, 0.2)};
  Imager p = prepared<Imager>({{"width", 0}}, SR);
  run(p, s, SR);
  EXPECT_EQ(s.left, s.right);
  // The mid's mean square is 0.01: the ratio sits at the floor, 10 log10(1e-12 / 0.01).
  EXPECT_NEAR(meter(p, Imager::METER_SIDE_TO_MID), -100.0, 0.2);

  // After a reset, a side alone is removed entirely and the mid's average stays 0.
  EXPECT_NO_ALLOC(p.reset());
  std::vector<float> l = sine(300, SR, 9600, 0.5), r = l;
  for (float& v : r) v = -v;
  Stereo side{l, r};
  run(p, side, SR);
  for (float v : side.left) ASSERT_EQ(v, 0.0f);
  // The ratio is metered after the width is applied: the input is all side, yet the meter sees
  // silence and reads its -120 dB floor.
  EXPECT_EQ(meter(p, Imager::METER_SIDE_TO_MID), -120.0f);
  EXPECT_EQ(meter(p, Imager::METER_CORRELATION), 0.0f);
}

TEST(Imager, OutputTrimAndDoubleWidth) {
  Stereo input{pink_noise(3, 4800, 0.3), pink_noise(4, 4800, 0.3)};
  const Stereo out = rendered<Imager>({{"width", 2}, {"output_db", -6}}, input, SR);
  const float gain = std::pow(10.0f, -6.0f / 20.0f);
  for (size_t i = 0; i < input.size(); ++i) {
    // The channels are rebuilt from mid and doubled side. Inputs 0.3 and 0.1 give m = 0.2 and side
    // = 0.1, so left is 0.4 and right 0 before the gain.
    const float m = (input.left[i] + input.right[i]) * 0.5f, side = (input.left[i] - input.right[i]) * 0.5f;
    ASSERT_NEAR(out.left[i], (m + 2 * side) * gain, 1e-6f);
    ASSERT_NEAR(out.right[i], (m - 2 * side) * gain, 1e-6f);
  }
}

// A new setting glides over a few milliseconds instead of stepping.
TEST(Imager, OutputChangesGlide) {
  Imager p = prepared<Imager>({}, SR);
  Stereo s = stereo(std::vector<float>(2048, 0.5f));
  run(p, s, SR);
  p.set_params({{"output_db", -12}});
  Stereo t = stereo(std::vector<float>(2048, 0.5f));
  run(p, t, SR);
  // An immediate step to -12 dB would drop the first sample by about 0.37, from 0.5 to 0.126. The
  // first run gives the glide a settled level to start from.
  EXPECT_LT(0.5f - t.left[0], 0.01f);
  EXPECT_NEAR(t.left.back(), 0.5f * std::pow(10.0f, -12.0f / 20.0f), 1e-6f);
}

TEST(Imager, AudioThreadCallsNeverAllocate) {
  Imager p = prepared<Imager>({}, SR);
  Stereo s{pink_noise(5, 1024, 0.5), pink_noise(6, 1024, 0.5)};
  // Built ahead of the guarded calls, so that allocations made by the map itself are not charged
  // to set_params.
  const ParamMap params = {{"width", 1.5}, {"mono_below", 150}, {"output_db", 3}};
  EXPECT_NO_ALLOC(p.set_params(params));
  EXPECT_NO_ALLOC(p.process(s.left, s.right, ProcessCtx{}));
  EXPECT_NO_ALLOC(p.reset());
}

TEST(Imager, RecoversFromANonFiniteSample) {
  // Bass mono is switched on because its recursive filters would otherwise carry a NaN forward in
  // their state for good.
  Imager p = prepared<Imager>({{"mono_below", 120}}, SR);
  Stereo s{sine(300, SR, 9600, 0.5), sine(400, SR, 9600, 0.5)};
  s.left[1000] = std::numeric_limits<float>::quiet_NaN();
  run(p, s, SR);
  // Samples 1000 to 1099 may still be damaged; from 1100 on the output must be finite.
  EXPECT_TRUE(all_finite(std::span(s.left).subspan(1100)));
  EXPECT_TRUE(std::isfinite(meter(p, Imager::METER_CORRELATION)));
}

}  // namespace
