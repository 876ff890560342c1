#include "dsp/color/tubeeq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::color::tubeeq::Curve;
using plenvor::dsp::color::tubeeq::tube_harmonics;
using plenvor::dsp::color::tubeeq::TubeEq;
using plenvor::test::Stereo;

constexpr float RATE = 48000.0f;

// The gain in dB at `freq` of an impulse response.
double gain_db(const std::vector<float>& h, double freq) {
  std::complex<double> sum = 0.0;
  for (size_t i = 0; i < h.size(); ++i)
    sum += double(h[i]) * std::polar(1.0, -2.0 * M_PI * freq * double(i) / RATE);
  return 20.0 * std::log10(std::abs(sum));
}

// With the tube stage at rest the processor is linear: its impulse response's spectrum is the
// product of the shelves, the bell and the DC blocker (cookbook designs in float64). Below 100 Hz
// the sections' 32-bit coefficients move a corner near 10 Hz by a few per cent, hence the wider
// tolerances there.
TEST(TubeEq, ShelvesAndBellMatchTheirCurves) {
  const auto rows = plenvor::test::golden_rows("tubeeq_response.csv");
  ASSERT_EQ(rows.size(), 8u * 16u);
  const char* const NAMES[] = {"low_freq",      "low_boost_db", "low_atten_db",    "high_freq",
                               "high_boost_db", "high_bw",      "high_atten_freq", "high_atten_db"};
  for (size_t at = 0; at < rows.size(); at += 16) {
    ParamMap params = {{"drive", 0}};
    for (size_t i = 0; i < 8; ++i) params[NAMES[i]] = rows[at][i];
    Stereo impulse{std::vector<float>(1 << 16), std::vector<float>(1 << 16)};
    impulse.left[0] = impulse.right[0] = 1.0f;
    const Stereo out = plenvor::test::rendered<TubeEq>(params, impulse);
    for (size_t k = at; k < at + 16; ++k) {
      const double freq = rows[k][8], tolerance = freq < 30.0 ? 0.7 : freq < 100.0 ? 0.1 : 0.03;
      EXPECT_NEAR(gain_db(out.left, freq), rows[k][9], tolerance) << "setting " << at / 16 << " at " << freq;
    }
    EXPECT_EQ(out.left, out.right);
  }
}

TEST(TubeEq, SwitchedPositionsRoundAndHold) {
  struct Case {
    ParamMap params;
    Curve want;
  };
  const Case cases[] = {
      {{}, {60, 3, 2, 10000, 2, 0.6f, 20000, 0}},
      {{{"low_freq", 3.6}, {"high_freq", -0.4}, {"high_atten_freq", 1.5}, {"high_bw", 1.5}},
       {100, 3, 2, 3000, 2, 1, 20000, 0}},
      {{{"low_freq", -0.4}, {"high_freq", 5.5}, {"high_atten_freq", 0.49}, {"high_bw", -1}},
       {20, 3, 2, 16000, 2, 0, 5000, 0}},
      {{{"low_freq", 0.5}, {"high_freq", 2.5}, {"low_boost_db", 7}, {"high_atten_db", 4}},
       {30, 7, 2, 8000, 2, 0.6f, 20000, 4}},
  };
  for (const Case& c : cases) {
    const Curve got = Curve::from_params(c.params);
    EXPECT_EQ(got.low_freq_hz, c.want.low_freq_hz);
    EXPECT_EQ(got.low_boost_db, c.want.low_boost_db);
    EXPECT_EQ(got.low_atten_db, c.want.low_atten_db);
    EXPECT_EQ(got.high_freq_hz, c.want.high_freq_hz);
    EXPECT_EQ(got.high_boost_db, c.want.high_boost_db);
    EXPECT_FLOAT_EQ(got.high_width, c.want.high_width);
    EXPECT_EQ(got.atten_freq_hz, c.want.atten_freq_hz);
    EXPECT_EQ(got.high_atten_db, c.want.high_atten_db);
  }
}

// The tube stage adds 0.22 d c^2 - 0.05 d c^3: for a sine of amplitude A a 2nd harmonic of
// 0.11 d A^2 and a 3rd of 0.0125 d A^3 (taking 0.0375 d A^3 from the fundamental), growing with
// the level; at drive 0 nothing.
TEST(TubeEq, TubeStageAddsItsHarmonics) {
  EXPECT_FLOAT_EQ(tube_harmonics(1.0f, 1.0f), 0.17f);
  EXPECT_FLOAT_EQ(tube_harmonics(-1.0f, 1.0f), 0.27f);
  const ParamMap flat = {
      {"low_boost_db", 0}, {"low_atten_db", 0}, {"high_boost_db", 0}, {"high_atten_db", 0}};
  for (double amplitude : {0.25, 0.5, 1.0}) {
    for (double drive : {0.0, 0.5, 1.0}) {
      ParamMap params = flat;
      params["drive"] = drive;
      const Stereo out = plenvor::test::rendered<TubeEq>(
          params, plenvor::test::stereo(plenvor::test::sine(1000.0, RATE, 24000, amplitude)));
      const std::vector<float> last(out.left.end() - 12000, out.left.end());
      const double a = amplitude;
      EXPECT_NEAR(plenvor::test::tone_amplitude(last, 1000.0, RATE), a - 0.0375 * drive * a * a * a,
                  1e-3 * a);
      EXPECT_NEAR(plenvor::test::tone_amplitude(last, 2000.0, RATE), 0.11 * drive * a * a, 1e-4)
          << a << " " << drive;
      EXPECT_NEAR(plenvor::test::tone_amplitude(last, 3000.0, RATE), 0.0125 * drive * a * a * a, 1e-4)
          << a << " " << drive;
    }
  }
}

// A change of the bell's frequency glides (25 ms in the log domain): right after the jump the
// response at the new centre is still well short of the boost, and it arrives within 200 ms.
TEST(TubeEq, BellFrequencyGlides) {
  const ParamMap start = {{"high_freq", 0}, {"high_boost_db", 12}, {"high_bw", 0},
                          {"drive", 0},     {"low_boost_db", 0},   {"low_atten_db", 0}};
  TubeEq p = plenvor::test::prepared<TubeEq>(start);
  Stereo settle = plenvor::test::stereo(std::vector<float>(4800));
  plenvor::test::run(p, settle, RATE);
  ParamMap moved = start;
  moved["high_freq"] = 6;
  p.set_params(moved);
  Stereo tone = plenvor::test::stereo(plenvor::test::sine(16000.0, RATE, 24000, 0.1));
  plenvor::test::run(p, tone, RATE);
  const std::vector<float> early(tone.left.begin(), tone.left.begin() + 480);
  const std::vector<float> late(tone.left.end() - 4800, tone.left.end());
  EXPECT_LT(plenvor::test::tone_amplitude(early, 16000.0, RATE), 0.1 * std::pow(10.0, 6.0 / 20.0));
  EXPECT_NEAR(plenvor::test::tone_amplitude(late, 16000.0, RATE), 0.1 * std::pow(10.0, 12.0 / 20.0), 0.01);
}

}  // namespace
