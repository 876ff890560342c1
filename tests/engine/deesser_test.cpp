#include "dsp/builtin/deesser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::builtin::DeEsser;
using namespace plenvor::test;

std::vector<float> noise(size_t n, float amplitude, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-amplitude, amplitude);
  std::vector<float> v(n);
  for (auto& x : v) x = u(rng);
  return v;
}

// Complex response of the fourth-order low part at f (the oracle's Linkwitz-Riley data).
std::complex<double> lr4_low(double sr, double fc, double f) {
  for (const auto& r : golden_rows("lr4_response.csv"))
    if (r[0] == 0 && r[1] == sr && r[2] == fc && r[3] == f) return {r[4], r[5]};
  ADD_FAILURE() << "no oracle point " << fc << " Hz at " << f << " Hz";
  return {};
}

// With no reduction the split sums back to the input: low + (x - low) x 1.
TEST(DeEsser, SplitSumsFlatWithoutReduction) {
  const size_t n = 24000;
  Stereo in{mix(noise(n, 0.5f, 1), sine(7000, 48000, n, 0.4)),
            mix(noise(n, 0.5f, 2), sine(9000, 48000, n, 0.4))};
  for (const ParamMap& p : {ParamMap{{"amount_db", 0}}, ParamMap{{"threshold_db", 0}, {"freq", 2000}}}) {
    DeEsser d = prepared<DeEsser>(p);
    Stereo out = in;
    run(d, out, 48000.0f);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_NEAR(out.left[i], in.left[i], 2e-7f) << i;
      ASSERT_NEAR(out.right[i], in.right[i], 2e-7f) << i;
    }
    std::vector<float> reduction(64);
    d.tap()->ring(DeEsser::TRACE_REDUCTION).latest(reduction);
    for (float v : reduction) EXPECT_EQ(v, 0.0f);
  }
  // amount 0 still follows the sibilance: the envelope meter reads the high band's level.
  DeEsser d = prepared<DeEsser>({{"amount_db", 0}});
  Stereo out = stereo(sine(15000, 48000, 9600, 0.5));
  run(d, out, 48000.0f);
  EXPECT_NEAR(d.tap()->meter(DeEsser::METER_ENVELOPE), to_db(0.5), 0.5);
}

TEST(DeEsser, ContentBelowTheSplitPassesUnchanged) {
  DeEsser d = prepared<DeEsser>({{"threshold_db", -60}, {"amount_db", 24}});
  // Faded in over 20 ms, so that not even the onset reaches above the split.
  std::vector<float> tone = sine(500, 48000, 24000, 0.9);
  for (size_t i = 0; i < 960; ++i)
    tone[i] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * double(i) / 960.0));
  Stereo in = stereo(tone), out = in;
  run(d, out, 48000.0f);
  EXPECT_EQ(d.tap()->meter(DeEsser::METER_REDUCTION), 0.0f);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out.left[i], in.left[i], 2e-7f) << i;
}

// A loud 15 kHz tone over a 500 Hz tone: only the part above the split is turned down, by as much
// as the envelope exceeds the threshold, at most by the amount. Expected levels combine the
// reduction with the oracle's low-part response: out = L + (1 - L) g.
TEST(DeEsser, TurnsDownOnlyThePartAboveTheSplit) {
  const double sr = 48000, a_low = 0.3, a_high = 0.5;
  const size_t n = 48000;
  struct Case {
    double over_db;  // envelope above the threshold
    double want_db;  // settled reduction
  };
  for (auto c : {Case{5, 5}, Case{20, 8}, Case{-3, 0}}) {
    // Threshold set from the envelope level the detector settles at (a 15 kHz tone's peak).
    DeEsser probe = prepared<DeEsser>({{"amount_db", 0}});
    Stereo p = stereo(sine(15000, sr, n, a_high));
    run(probe, p, static_cast<float>(sr));
    const double envelope_db = probe.tap()->meter(DeEsser::METER_ENVELOPE);

    DeEsser d = prepared<DeEsser>({{"threshold_db", envelope_db - c.over_db}});
    Stereo in = stereo(mix(sine(500, sr, n, a_low), sine(15000, sr, n, a_high))), out = in;
    run(d, out, static_cast<float>(sr));
    const auto tail = std::span(out.left).last(24000);
    const double g = std::pow(10.0, -c.want_db / 20.0);
    for (double f : {500.0, 15000.0}) {
      const auto L = lr4_low(sr, 6000, f);
      const double want = (f == 500 ? a_low : a_high) * std::abs(L + (1.0 - L) * g);
      EXPECT_NEAR(to_db(tone_amplitude(tail, f, sr)), to_db(want), 0.05)
          << c.over_db << " dB over, " << f << " Hz";
    }
    EXPECT_NEAR(d.tap()->meter(DeEsser::METER_REDUCTION), c.want_db, 0.05) << c.over_db;
  }
}

// The reduction follows its target with the per-sample factor 0.995 at every rate: 63 % after
// 200 samples. A Nyquist-rate signal lies wholly above the split (its low part is exactly 0), so
// the output is the input times the gain.
TEST(DeEsser, ReductionSmoothingIsTwoHundredSamplesAtEveryRate) {
  for (float sr : {44100.0f, 48000.0f, 96000.0f}) {
    DeEsser d = prepared<DeEsser>({{"threshold_db", -60}, {"amount_db", 12}}, sr);
    Stereo in = stereo(steady(4096, 0.5f)), out = in;
    run(d, out, sr);
    size_t k = 0;
    while (k < in.size() && -to_db(out.left[k] / in.left[k]) < (1.0 - std::exp(-1.0)) * 12.0) ++k;
    EXPECT_NEAR(double(k) + 1.0, 200.0, 1.5) << sr;
    EXPECT_NEAR(-to_db(out.left.back() / in.left.back()), 12.0, 0.01) << sr;
  }
}

TEST(DeEsser, EmptyBlockRefreshesTheMetersAndTheSidechainIsIgnored) {
  DeEsser d = prepared<DeEsser>({});
  Stereo loud = stereo(sine(12000, 48000, 4800, 0.9));
  run(d, loud, 48000.0f);
  auto tap = d.tap();
  ASSERT_GT(tap->meter(DeEsser::METER_REDUCTION), 1.0f);
  d.reset();
  d.process({}, {}, plenvor::dsp::ProcessCtx{});
  EXPECT_EQ(tap->meter(DeEsser::METER_REDUCTION), 0.0f);
  EXPECT_EQ(tap->meter(DeEsser::METER_ENVELOPE), -180.0f);

  DeEsser with_key = prepared<DeEsser>({}), without = prepared<DeEsser>({});
  Stereo key = stereo(sine(9000, 48000, 4800, 1.0));
  Stereo a = stereo(sine(300, 48000, 4800, 0.5)), b = a;
  run(with_key, a, 48000.0f, 256, &key);
  run(without, b, 48000.0f);
  EXPECT_EQ(a.left, b.left);
}

TEST(DeEsser, AudioRingsCarryMonoInputAndOutput) {
  DeEsser d = prepared<DeEsser>({{"threshold_db", -50}});
  Stereo in{sine(11000, 48000, 1024, 0.8), sine(300, 48000, 1024, 0.4)}, out = in;
  run(d, out, 48000.0f);
  std::vector<float> ring_in(1024), ring_out(1024);
  d.tap()->ring(2 + DeEsser::AUDIO_INPUT).latest(ring_in);
  d.tap()->ring(2 + DeEsser::AUDIO_OUTPUT).latest(ring_out);
  for (size_t i = 0; i < 1024; ++i) {
    EXPECT_EQ(ring_in[i], (in.left[i] + in.right[i]) * 0.5f);
    EXPECT_EQ(ring_out[i], (out.left[i] + out.right[i]) * 0.5f);
  }
}

}  // namespace
