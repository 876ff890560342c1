#include "dsp/color/saturator/saturator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/builtin/saturator_shape.h"
#include "dsp/color/saturator/shape.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/realtime_corners.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::color::saturator::comp;
using plenvor::dsp::color::saturator::Saturator;
using plenvor::dsp::color::saturator::shape;
using plenvor::test::golden_rows;
using plenvor::test::Stereo;

TEST(SaturatorShape, CurvesMatchTheirClosedForms) {
  const auto rows = golden_rows("saturator_curves.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const auto mode = static_cast<uint8_t>(row[0]);
    const float x = float(row[1]);
    const float got = shape(mode, x);
    EXPECT_NEAR(got, row[2], 2e-6 + 2e-6 * std::fabs(row[2])) << "mode " << int(mode) << " x " << x;
    EXPECT_EQ(plenvor::dsp::builtin::saturator_shape(mode, x), got);
  }
}

TEST(SaturatorShape, RunsGiveTheSameCurves) {
  std::vector<float> x;
  for (int i = -2000; i <= 2000; ++i) x.push_back(float(i) * 0.01f);
  x.push_back(NAN);
  std::vector<float> y(x.size());
  for (uint8_t mode = 0; mode <= 9; ++mode) {
    plenvor::dsp::color::saturator::shape_run(mode, x, y.data());
    for (size_t i = 0; i + 1 < x.size(); ++i)
      ASSERT_NEAR(y[i], shape(mode, x[i]), 1e-6f + 1e-6f * std::fabs(y[i])) << int(mode) << " x " << x[i];
  }
}

TEST(SaturatorShape, ZeroAndUnitSlopeAtTheOrigin) {
  for (uint8_t mode = 0; mode <= 7; ++mode) EXPECT_NEAR(shape(mode, 0.0f), 0.0f, 1e-7f) << int(mode);
  for (uint8_t mode : {0, 1, 2, 4, 5, 6, 7}) {
    const float h = 1e-3f;
    EXPECT_NEAR((shape(mode, h) - shape(mode, -h)) / (2 * h), 1.0f, 2e-3f) << int(mode);
  }
  EXPECT_TRUE(std::isnan(shape(3, NAN)));
}

TEST(SaturatorShape, CompensationMatchesItsDefinition) {
  const auto rows = golden_rows("saturator_comp.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const float got = comp(uint8_t(row[0]), float(row[1]), row[2] > 0.5);
    EXPECT_NEAR(got, row[3], 1e-4 * row[3]) << "mode " << row[0] << " drive " << row[1] << " auto " << row[2];
    if (row[2] > 0.5) {
      EXPECT_GE(got, 0.05f);
      EXPECT_LE(got, 4.0f);
    }
  }
  EXPECT_EQ(comp(4, 1.0f, false), 1.0f);
  EXPECT_NEAR(comp(4, std::pow(10.0f, 36.0f / 20.0f), false), 0.126f, 0.001f);
}

Saturator prepared(const ParamMap& params, float rate = 48000.0f) {
  Saturator s;
  s.prepare(rate, 1024);
  s.set_params(params);
  return s;
}

// Power of the components that land where no harmonic of f0 below Nyquist lies (aliases of the
// harmonics above Nyquist), counting only aliases that fold below `below_hz`.
double alias_power(const std::vector<float>& x, double f0, double rate, double below_hz) {
  double power = 0.0;
  for (int h = 2; h <= 200; ++h) {
    const double f = h * f0;
    if (f < rate / 2) continue;
    double folded = std::fmod(f, rate);
    if (folded > rate / 2) folded = rate - folded;
    if (folded > below_hz || folded < 40.0) continue;
    const double nearest = std::round(folded / f0) * f0;
    if (std::fabs(folded - nearest) < 60.0) continue;  // indistinguishable from a true harmonic
    const double a = plenvor::test::tone_amplitude(x, folded, rate);
    power += a * a;
  }
  return power;
}

TEST(Saturator, FourTimesOversamplingRemovesTheAliasesOfASmoothCurveDrivenHard) {
  constexpr double RATE = 48000.0;
  // The soft and the tube curve at 24 dB of drive into a -6 dBFS tone: eight times overdriven.
  // (A hard clip's harmonics fall only as 1/h, so the ones above the oversampled Nyquist
  // frequency fold back at any factor; smooth curves are what the factor helps.)
  const float drive = std::pow(10.0f, 24.0f / 20.0f);
  for (uint8_t mode : {0, 4}) {
    for (double f0 : {1109.0, 2317.0, 4733.0}) {
      const auto tone = plenvor::test::sine(f0, RATE, 24000, 0.5);
      std::vector<float> naive(tone.size());  // the curve run at the host rate
      for (size_t i = 0; i < tone.size(); ++i) naive[i] = shape(mode, drive * tone[i]);
      Stereo io = plenvor::test::stereo(tone);
      auto s = prepared({{"mode", mode}, {"drive_db", 24}, {"oversample", 1}, {"auto_gain", 0}});
      plenvor::test::run(s, io, float(RATE));
      const std::vector<float> settled(io.left.begin() + 4800, io.left.end());
      const std::vector<float> naive_settled(naive.begin() + 4800, naive.end());
      // Compared at the same fundamental level.
      const double scale = plenvor::test::tone_amplitude(naive_settled, f0, RATE) /
                           plenvor::test::tone_amplitude(settled, f0, RATE);
      const double naive_aliases = alias_power(naive_settled, f0, RATE, 12000.0);
      const double oversampled_aliases = alias_power(settled, f0, RATE, 12000.0) * scale * scale;
      ASSERT_GT(naive_aliases, 0.0);
      EXPECT_LT(10.0 * std::log10(oversampled_aliases / naive_aliases), -40.0)
          << int(mode) << " at " << f0 << " Hz";
    }
  }
}

TEST(Saturator, ModeChangeCrossfadesWithoutAStep) {
  constexpr float RATE = 48000.0f;
  Saturator s = prepared({{"mode", 0}, {"drive_db", 18}, {"auto_gain", 0}});
  Stereo io = plenvor::test::stereo(plenvor::test::sine(110.0, RATE, 19200, 0.5));
  std::span<float> l(io.left), r(io.right);
  s.process(l.first(9600), r.first(9600), {});
  s.set_params({{"mode", 2}, {"drive_db", 18}, {"auto_gain", 0}});
  s.process(l.subspan(9600), r.subspan(9600), {});
  float steady_jump = 0.0f, change_jump = 0.0f;
  for (size_t i = 4801; i < 9600; ++i) steady_jump = std::max(steady_jump, std::fabs(l[i] - l[i - 1]));
  for (size_t i = 9600; i < 9600 + 960; ++i) change_jump = std::max(change_jump, std::fabs(l[i] - l[i - 1]));
  // A switch without the fade jumps by the difference of the two curves (about 0.2 here); with
  // it the output moves no faster than the steady tone's own steepest edge allows.
  EXPECT_LT(change_jump, 1.5f * steady_jump);
}

TEST(Saturator, FirstSettingsSnapAndLaterOnesGlide) {
  // A small constant through the soft curve at unity drive: the output follows the output gain.
  Saturator s = prepared({{"mode", 0}, {"drive_db", 0}, {"auto_gain", 0}, {"output_db", -12}});
  std::vector<float> l(9600, 0.01f), r(9600, 0.01f);
  s.process(l, r, {});
  const float quiet = l[9599];
  EXPECT_NEAR(l[2400], quiet, 1e-6f);  // the first settings apply at once
  s.set_params({{"mode", 0}, {"drive_db", 0}, {"auto_gain", 0}, {"output_db", 0}});
  std::fill(l.begin(), l.end(), 0.01f);
  std::fill(r.begin(), r.end(), 0.01f);
  s.process(l, r, {});
  const float loud = l[9599];
  EXPECT_NEAR(20.0f * std::log10(loud / quiet), 12.0f, 0.01f);
  // 15 ms (720 frames) after the change the gain has covered 1 - 1/e of the way.
  EXPECT_NEAR((l[720] - quiet) / (loud - quiet), 1.0f - std::exp(-1.0f), 0.01f);
  EXPECT_LT(l[0] - quiet, 0.01f * (loud - quiet));
}

TEST(Saturator, ModesAboveEightClampAndOnlyTheShorterChannelRuns) {
  Saturator a = prepared({{"mode", 12}}), b = prepared({{"mode", 8}});
  Stereo x = plenvor::test::stereo(plenvor::test::sine(300.0, 48000.0, 2048, 0.4)), y = x;
  plenvor::test::run(a, x, 48000.0f);
  plenvor::test::run(b, y, 48000.0f);
  EXPECT_EQ(x.left, y.left);

  Saturator c = prepared({});
  std::vector<float> l(256, 0.5f), r(100, 0.5f);
  c.process(l, r, {});
  for (size_t i = 100; i < 256; ++i) ASSERT_EQ(l[i], 0.5f) << i;
}

TEST(Saturator, NothingAllocatedOnTheAudioThread) {
  Saturator s = prepared({});
  std::vector<float> l = plenvor::test::sine(200.0, 48000.0, 1024, 0.5), r = l;
  const ParamMap changed = {{"mode", 6}, {"oversample", 1}, {"tilt_db", 3}, {"low_cut_hz", 200}};
  EXPECT_NO_ALLOC(s.process(l, r, {}); s.set_params(changed); s.process(l, r, {}); s.reset());
  EXPECT_TRUE(plenvor::test::all_finite(l));
}

// An infinite and a NaN sample cost only their moment: every filter, oversampling included,
// starts again from silence, at every rate and block size and at 2x and 4x.
TEST(Saturator, CornersStayFiniteAtEveryRateAndBlockSize) {
  plenvor::test::expect_realtime_at_corners("saturator", 0.01);
}

}  // namespace
