#include "dsp/color/bassenh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::color::bassenh::BassEnh;
using plenvor::test::Stereo;
using plenvor::test::to_db;
using plenvor::test::tone_amplitude;

constexpr float RATE = 48000.0f;

std::vector<float> tail(const std::vector<float>& x, size_t frames) { return {x.end() - frames, x.end()}; }

// A low sine's fundamental and harmonics against a float64 model of the split, the envelope, the
// Chebyshev generator and the band limits (tools/oracles/color_golden.py).
TEST(BassEnh, HarmonicsOfALowSineMatchTheModel) {
  const auto rows = plenvor::test::golden_rows("bassenh_harmonics.csv");
  ASSERT_EQ(rows.size(), 15u);
  for (size_t at = 0; at < rows.size(); at += 5) {
    const auto& first = rows[at];
    const ParamMap params = {{"freq", first[1]}, {"harmonics", first[2]}, {"bass_db", first[3]}};
    const Stereo out = plenvor::test::rendered<BassEnh>(
        params, plenvor::test::stereo(plenvor::test::sine(first[0], RATE, size_t(2 * RATE), 0.5)));
    const auto last = tail(out.left, size_t(0.5 * RATE));
    for (size_t k = at; k < at + 5; ++k) {
      const double want = rows[k][5], got = tone_amplitude(last, rows[k][4], RATE);
      EXPECT_NEAR(to_db(got), to_db(want), want > 0.02 ? 0.1 : 0.5)
          << first[0] << " Hz through " << first[1] << " Hz: component at " << rows[k][4] << " Hz";
    }
    EXPECT_EQ(out.left, out.right);
  }
}

// With bass_db -24 and every harmonic at full amount, a 50 Hz sine comes out as mostly 100, 150 and
// 200 Hz: the generated harmonics stand in for the fundamental.
TEST(BassEnh, LowBandTurnedDownLeavesMostlyHarmonics) {
  const Stereo out = plenvor::test::rendered<BassEnh>(
      {{"freq", 100}, {"harmonics", 1}, {"bass_db", -24}},
      plenvor::test::stereo(plenvor::test::sine(50.0, RATE, size_t(RATE), 0.5)));
  const auto last = tail(out.left, size_t(0.5 * RATE));
  const double fundamental = tone_amplitude(last, 50.0, RATE);
  for (double h : {100.0, 150.0, 200.0}) EXPECT_GT(tone_amplitude(last, h, RATE), 2 * fundamental) << h;
}

// Without harmonics and with the low band at 0 dB the two bands sum to an all-pass: every
// frequency keeps its level, times the output gain.
TEST(BassEnh, BandsAloneSumFlat) {
  for (double freq : {30.0, 100.0, 400.0, 5000.0}) {
    const Stereo out = plenvor::test::rendered<BassEnh>(
        {{"harmonics", 0}, {"output_db", 6}},
        plenvor::test::stereo(plenvor::test::sine(freq, RATE, size_t(RATE), 0.25)));
    EXPECT_NEAR(to_db(tone_amplitude(tail(out.left, 24000), freq, RATE) / 0.25), 6.0, 0.02) << freq;
  }
}

TEST(BassEnh, SilenceGeneratesNothing) {
  BassEnh p = plenvor::test::prepared<BassEnh>({{"harmonics", 1}});
  Stereo s{std::vector<float>(4800), std::vector<float>(4800)};
  plenvor::test::run(p, s, RATE);
  for (float v : s.left) ASSERT_LT(std::fabs(v), 1e-15f);
  EXPECT_LT(p.tap()->meter(BassEnh::METER_HARMONICS), 1e-15f);
}

// The crossover is held to 20..400 Hz, wider than the declared range.
TEST(BassEnh, CrossoverHeldToItsInterval) {
  const auto source = plenvor::test::stereo(plenvor::test::sine(70.0, RATE, 9600, 0.5));
  for (auto [beyond, edge] : {std::pair{1000.0, 400.0}, std::pair{5.0, 20.0}}) {
    EXPECT_EQ(plenvor::test::rendered<BassEnh>({{"freq", beyond}}, source).left,
              plenvor::test::rendered<BassEnh>({{"freq", edge}}, source).left)
        << beyond;
  }
}

}  // namespace
