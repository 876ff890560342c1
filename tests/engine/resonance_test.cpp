// The resonance suppressor: the transform's round trip (the input delayed by one frame at mix 0),
// the window against scipy's COLA check, cuts inside and outside the focus range, depth limits,
// stereo modes and the release back to exactly 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/tap.h"
#include "dsp/vocal_rhythm/resonance.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::vocal_rhythm::resonance::hann_window;
using plenvor::dsp::vocal_rhythm::resonance::Resonance;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

// Low pink noise with a loud steady sine on top: the sine sticks out of its neighbourhood.
Stereo resonant(double hz, double seconds, double sine_amp = 0.3) {
  const size_t n = size_t(seconds * SR);
  return stereo(mix(pink_noise(3, n, 0.02), sine(hz, SR, n, sine_amp)));
}

// The output's tone amplitude over the input's at `hz`, in dB, over the last half second (the
// output compared with the input one latency earlier).
double tone_change_db(const Stereo& in, const Stereo& out, double hz, size_t latency) {
  const size_t from = out.size() - size_t(SR / 2);
  const std::span<const float> o(out.left.data() + from, size_t(SR / 2) - latency);
  const std::span<const float> i(in.left.data() + from - latency, size_t(SR / 2) - latency);
  return to_db(tone_amplitude(o, hz, SR) / tone_amplitude(i, hz, SR));
}

TEST(Resonance, MixZeroIsTheInputDelayedByOneFrameAndDeltaThenSilent) {
  for (float sr : {48000.0f, 96000.0f}) {
    for (double stereo_mode : {0.0, 1.0}) {
      Resonance r = prepared<Resonance>({{"mix", 0}, {"stereo", stereo_mode}}, sr);
      const size_t latency = sr > 60000 ? 2048 : 1024;
      ASSERT_EQ(r.latency(), latency);
      const Stereo in{pink_noise(1, 20000, 0.5), pink_noise(2, 20000, 0.5)};
      Stereo out = in;
      run(r, out, sr, 300);
      float worst = 0.0f;
      for (size_t t = 0; t < latency; ++t)
        worst = std::fmax(worst, std::fabs(out.left[t]) + std::fabs(out.right[t]));
      for (size_t t = latency; t < in.size(); ++t) {
        worst = std::fmax(worst, std::fabs(out.left[t] - in.left[t - latency]));
        worst = std::fmax(worst, std::fabs(out.right[t] - in.right[t - latency]));
      }
      EXPECT_LT(worst, 2e-6f) << sr << " Hz, stereo " << stereo_mode;

      Resonance d = prepared<Resonance>({{"mix", 0}, {"delta", 1}}, sr);
      Stereo removed = in;
      run(d, removed, sr);
      float loudest = 0.0f;
      for (float v : removed.left) loudest = std::fmax(loudest, std::fabs(v));
      EXPECT_EQ(loudest, 0.0f);
    }
  }
}

TEST(Resonance, TheWindowOverlapsToTheConstantScipyFinds) {
  // tools/oracles: scipy.signal.check_COLA of the periodic Hann window and of its square at 75 %
  // overlap, and the square's overlap-add sum, which the synthesis scale 1 / (1.5 N) undoes.
  const auto rows = golden_rows("resonance_cola.csv");
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    const size_t n = size_t(row[0]), hop = size_t(row[1]);
    EXPECT_EQ(row[2], 1.0);
    EXPECT_EQ(row[3], 1.0);
    std::vector<float> w(n);
    hann_window(w);
    for (size_t i = 0; i < hop; ++i) {
      double sum = 0.0;
      for (size_t k = i; k < n; k += hop) sum += double(w[k]) * w[k];
      ASSERT_NEAR(sum, row[4], 1e-6) << n << " at " << i;
    }
  }
}

TEST(Resonance, CutsAResonanceInsideTheFocusByAtMostTheDepth) {
  for (double depth : {6.0, 24.0}) {
    Resonance r = prepared<Resonance>({{"depth_db", depth}});
    const Stereo in = resonant(3000, 2.0);
    Stereo out = in;
    run(r, out, SR);
    const double change = tone_change_db(in, out, 3000, r.latency());
    EXPECT_LT(change, -0.75 * depth) << depth;
    EXPECT_GT(change, -depth - 0.5) << depth;
    float most = 0.0f;
    for (float v : r.reduction(0)) most = std::fmax(most, v);
    EXPECT_LE(most, depth + 1e-4) << depth;
    EXPECT_NEAR(r.tap()->meter(Resonance::METER_CUT), most, 1e-6);
    // The cut sits at the tone's bin and spreads over the bins beside it.
    const size_t bin = size_t(std::round(3000.0 / (SR / 1024)));
    EXPECT_EQ(most,
              std::fmax(r.reduction(0)[bin], std::fmax(r.reduction(0)[bin - 1], r.reduction(0)[bin + 1])));
    EXPECT_GT(r.reduction(0)[bin + 2], 0.0f);
  }
}

TEST(Resonance, LeavesAToneOutsideTheFocusAlone) {
  // 60 Hz lies more than an octave below the focus's 200 Hz; 5 kHz above a 2 kHz top edge.
  struct Case {
    double hz, low, high;
  };
  for (const Case& c : {Case{60, 200, 16000}, Case{5000, 200, 2000}}) {
    Resonance r = prepared<Resonance>({{"low_hz", c.low}, {"high_hz", c.high}, {"depth_db", 24}});
    const Stereo in = resonant(c.hz, 2.0);
    Stereo out = in;
    run(r, out, SR);
    EXPECT_NEAR(tone_change_db(in, out, c.hz, r.latency()), 0.0, 0.01) << c.hz;
    const size_t bin = size_t(std::round(c.hz / (SR / 1024)));
    EXPECT_EQ(r.reduction(0)[bin], 0.0f) << c.hz;
  }
}

TEST(Resonance, SwappedEdgesAreTheSameFocus) {
  Resonance a = prepared<Resonance>({{"low_hz", 300}, {"high_hz", 5000}});
  Resonance b = prepared<Resonance>({{"low_hz", 5000}, {"high_hz", 300}});
  ASSERT_EQ(a.focus().size(), 513u);
  for (size_t k = 0; k < a.focus().size(); ++k) ASSERT_EQ(a.focus()[k], b.focus()[k]) << k;
  EXPECT_EQ(a.focus()[64], 1.0f);   // 3 kHz
  EXPECT_EQ(a.focus()[2], 0.0f);    // 94 Hz: more than a third of an octave below
  EXPECT_EQ(a.focus()[200], 0.0f);  // 9.4 kHz
}

TEST(Resonance, StereoModesLeaveTheOtherSignalAlone) {
  // A resonance only in the mid (both channels alike) is left alone by the side-only mode, and one
  // only in the side (opposite channels) by the mid-only mode; the other modes cut it.
  const Stereo mid = resonant(3000, 1.5);
  Stereo side = mid;
  for (float& v : side.right) v = -v;
  struct Case {
    const Stereo* in;
    double mode;
    bool cut;
  };
  for (const Case& c : {Case{&mid, 3, false}, Case{&side, 2, false}, Case{&mid, 2, true},
                        Case{&side, 3, true}, Case{&mid, 1, true}, Case{&side, 1, true}}) {
    Resonance r = prepared<Resonance>({{"stereo", c.mode}, {"depth_db", 12}});
    Stereo out = *c.in;
    run(r, out, SR);
    const double change = tone_change_db(*c.in, out, 3000, r.latency());
    if (c.cut) {
      EXPECT_LT(change, -3.0) << "mode " << c.mode;
    }
    else
      EXPECT_NEAR(change, 0.0, 0.01) << "mode " << c.mode;
  }
}

TEST(Resonance, ACutReleasesToExactlyZero) {
  Resonance r = prepared<Resonance>({});
  Stereo s = resonant(3000, 1.0);
  run(r, s, SR);
  ASSERT_GT(r.tap()->meter(Resonance::METER_CUT), 1.0f);
  Stereo quiet = stereo(pink_noise(4, size_t(SR * 2), 0.02));
  run(r, quiet, SR);
  for (float v : r.reduction(0)) ASSERT_EQ(v, 0.0f);
  for (float v : r.reduction(1)) ASSERT_EQ(v, 0.0f);
}

TEST(Resonance, NothingAllocatesOnTheAudioThreadAndTheDisplayFills) {
  Resonance r = prepared<Resonance>({{"stereo", 1}});
  Stereo s = resonant(3000, 0.5);
  const ParamMap change = {{"sharpness", 0.1}, {"low_hz", 500}, {"attack_ms", 20}};
  EXPECT_NO_ALLOC(run(r, s, SR));
  EXPECT_NO_ALLOC(r.set_params(change));
  EXPECT_NO_ALLOC(r.reset());
  const auto tap = r.tap();
  EXPECT_EQ(tap->ring(Resonance::RING_BANDS).written() % Resonance::BANDS, 0u);
  EXPECT_GT(tap->ring(Resonance::RING_BANDS).written(), 0u);
  EXPECT_EQ(tap->meter(Resonance::METER_FRAME), 1024.0f);
  EXPECT_FLOAT_EQ(tap->hist_rate(), SR / 256);
}

}  // namespace
