// The vocal rider against the levels of its test tones: where the ride settles, how fast, its
// limits, the onset hold, the gate, and what the voice filter keeps out of the measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/tap.h"
#include "dsp/vocal_rhythm/rider.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::vocal_rhythm::rider::Rider;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

// A sine whose RMS is `rms_db` dBFS.
std::vector<float> tone(double hz, double rms_db, double seconds) {
  return sine(hz, SR, size_t(seconds * SR), std::sqrt(2.0) * std::pow(10.0, rms_db / 20.0));
}

// The ride after each block of `block` frames of `signal`.
std::vector<float> ride_track(Rider& r, std::vector<float> signal, size_t block = 48) {
  Stereo s = stereo(std::move(signal));
  std::vector<float> track;
  ProcessCtx ctx;
  for (size_t at = 0; at + block <= s.size(); at += block) {
    r.process(std::span(s.left).subspan(at, block), std::span(s.right).subspan(at, block), ctx);
    track.push_back(r.ride_db());
  }
  return track;
}

TEST(Rider, SettlesAtTheTargetWithinItsRange) {
  struct Case {
    double below_db, range_db, expected_db;
  };
  // 3 dB below: +3; 12 dB below with range 6: stops at +6; 9 dB above: -6; range 0: never rides.
  for (const Case& c : {Case{3, 6, 3}, Case{12, 6, 6}, Case{-9, 6, -6}, Case{3, 0, 0}}) {
    Rider r = prepared<Rider>({{"range_db", c.range_db}, {"speed_ms", 100}, {"voice_only", 0}});
    const auto track = ride_track(r, tone(1000, -18 - c.below_db, 3.0));
    float most = 0.0f;
    for (float v : track) most = std::fmax(most, std::fabs(v));
    EXPECT_NEAR(track.back(), c.expected_db, 0.05) << c.below_db << " dB below";
    EXPECT_LE(most, c.range_db + 1e-4) << "never beyond the range";
  }
}

TEST(Rider, RidesWithTheSpeedTimeConstant) {
  // Once the detector has settled the ride approaches +3 dB with the speed's time constant.
  const double speed_ms = 250;
  Rider r = prepared<Rider>({{"speed_ms", speed_ms}, {"voice_only", 0}});
  const auto track = ride_track(r, tone(1000, -21, 2.0));  // one value per ms
  const size_t t0 = 200, t1 = t0 + size_t(speed_ms);
  const double ratio = (3.0 - track[t1 - 1]) / (3.0 - track[t0 - 1]);
  EXPECT_NEAR(ratio, std::exp(-1.0), 0.02);
}

TEST(Rider, SuddenDropsHoldTheRide) {
  // A loud phrase is ridden down; when it drops by 20 dB the 8 ms level falls more than 6 dB below the
  // 30 ms one and the ride holds until the slow level has caught up within 6 dB, then rides up.
  Rider r = prepared<Rider>({{"speed_ms", 50}, {"voice_only", 0}, {"range_db", 12}});
  auto signal = tone(1000, -4, 1.0);
  const auto quiet = tone(1000, -24, 1.0);
  signal.insert(signal.end(), quiet.begin(), quiet.end());
  const auto track = ride_track(r, signal);  // one value per ms
  ASSERT_NEAR(track[999], -12.0, 0.05);
  // Apart by 6 dB after ln(10^0.6) / (1/8 - 1/30) ms = 15 ms; together again after about 30 ln(99 / 2.98)
  // = 105 ms.
  EXPECT_EQ(track[1000 + 20], track[1000 + 95]);
  EXPECT_GT(track[1000 + 130], track[1000 + 95] + 0.1f);
  EXPECT_NEAR(track.back(), 6.0, 0.05);
}

TEST(Rider, RisesCannotSplitTheDetectorsBy6dB) {
  // The fast mean square can run ahead of the slow one by at most their time constants' ratio
  // (30 / 8, 5.7 dB), so a rise never holds the ride: it follows a 20 dB step at once.
  Rider r = prepared<Rider>({{"speed_ms", 50}, {"voice_only", 0}, {"range_db", 12}});
  auto signal = tone(1000, -30, 1.0);
  const auto loud = tone(1000, -10, 0.2);
  signal.insert(signal.end(), loud.begin(), loud.end());
  const auto track = ride_track(r, signal);
  ASSERT_NEAR(track[999], 12.0, 0.05);
  EXPECT_LT(track[1003], track[1000]);
}

TEST(Rider, BelowTheGateABoostLetsGoAndACutHolds) {
  for (double level : {-24.0, -6.0}) {
    Rider r = prepared<Rider>({{"speed_ms", 50}, {"voice_only", 0}});
    auto signal = tone(1000, level, 1.0);
    signal.resize(signal.size() + size_t(SR));  // then digital silence
    const auto track = ride_track(r, signal);
    const float held = track[999];
    if (held > 0) {
      ASSERT_NEAR(held, 6.0, 0.05);
      // After the 8 ms detector falls below the gate, the boost decays with 40 ms.
      EXPECT_LT(track[1000 + 40 + 60], held * 0.5f);
      EXPECT_EQ(track.back(), 0.0f) << "exactly 0 once below 1e-6 dB";
    } else {
      ASSERT_NEAR(held, -6.0, 0.05);
      EXPECT_NEAR(track.back(), held, 1e-3) << "a cut is held";
    }
    EXPECT_EQ(r.tap()->meter(Rider::METER_GATED), 1.0f);
  }
  // Noise at -60 dBFS, under the default -50 dB gate: never boosted.
  Rider r = prepared<Rider>({{"voice_only", 0}});
  const auto track = ride_track(r, tone(1000, -60, 1.0));
  for (float v : track) ASSERT_LE(v, 0.0f);
}

TEST(Rider, TheVoiceFilterKeepsRumbleOutOfTheLevel) {
  // The detector level of a 40 Hz tone through the 80 Hz high-pass drops by the filter's gain
  // there (scipy's second-order Butterworth, tools/oracles/vocal_rhythm_golden.py).
  const auto rows = golden_rows("rider_voice_filter.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const double hz = row[0], gain_db = row[1];
    for (bool voice_only : {false, true}) {
      Rider r = prepared<Rider>({{"voice_only", voice_only ? 1.0 : 0.0}, {"range_db", 0}});
      ride_track(r, tone(hz, -20, 1.0));
      const double expected = -20 + (voice_only ? gain_db : 0.0);
      EXPECT_NEAR(r.tap()->meter(Rider::METER_LEVEL), expected, 0.35) << hz << " Hz";
    }
  }
}

TEST(Rider, OutputTrimGlidesAndTheTapReports) {
  Rider r = prepared<Rider>({{"range_db", 0}});
  Stereo s = stereo(steady(14400, 0.1f));
  r.set_params({{"range_db", 0}, {"output_db", -6}});
  EXPECT_NO_ALLOC(run(r, s, SR));
  EXPECT_GT(std::fabs(s.left[0]), 0.099f) << "no step";
  EXPECT_NEAR(std::fabs(s.left[14399]), 0.1 * std::pow(10.0, -6.0 / 20), 1e-4);
  EXPECT_NEAR(r.tap()->meter(Rider::METER_LEVEL), -20.0, 0.1);
  EXPECT_EQ(r.tap()->meter(Rider::METER_RIDE), 0.0f);
  const ParamMap faster = {{"speed_ms", 40}};
  EXPECT_NO_ALLOC(r.set_params(faster));
  EXPECT_NO_ALLOC(r.reset());
}

}  // namespace
