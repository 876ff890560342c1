#include "dsp/builtin/compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::builtin::Compressor;
using namespace plenvor::test;

// Gain reduction seen on the output at frame i (positive dB), for an output that is input x gain.
double reduction_at(const Stereo& in, const Stereo& out, size_t i) {
  return -to_db(std::fabs(out.left[i]) / std::fabs(in.left[i]));
}

// The oracle's static reduction for one curve point.
double oracle_reduction(double threshold, double ratio, double knee, double level) {
  for (const auto& r : golden_rows("compressor_knee.csv"))
    if (r[0] == threshold && r[1] == ratio && r[2] == knee && r[3] == level) return r[4];
  ADD_FAILURE() << "no oracle point " << threshold << "," << ratio << "," << knee << "," << level;
  return 0.0;
}

// A steady level (every sample the same magnitude) through the compressor until it settles.
double settled_reduction(ParamMap params, double level_db, float sr = 48000.0f) {
  Compressor c = prepared<Compressor>(params, sr);
  Stereo in = stereo(steady(9600, static_cast<float>(std::pow(10.0, level_db / 20.0))));
  Stereo out = in;
  run(c, out, sr);
  return reduction_at(in, out, in.size() - 1);
}

TEST(Compressor, StaticCurveMatchesTheSoftKneeOracle) {
  auto rows = golden_rows("compressor_knee.csv");
  ASSERT_EQ(rows.size(), 95u);
  for (const auto& r : rows) {
    ParamMap p = {
        {"threshold_db", r[0]}, {"ratio", r[1]}, {"knee_db", r[2]}, {"attack_ms", 0.1}, {"release_ms", 10}};
    EXPECT_NEAR(settled_reduction(p, r[3]), r[4], 0.01)
        << "threshold " << r[0] << " ratio " << r[1] << " knee " << r[2] << " level " << r[3];
  }
}

// Attack and release measured on a step: the reduction crosses 63.2 % of its travel after one
// time constant.
TEST(Compressor, AttackAndReleaseTimeConstantsOnSteps) {
  struct Case {
    double attack_ms, release_ms;
    float sr;
  };
  for (auto c : {Case{10, 120, 48000}, Case{1, 50, 44100}, Case{50, 500, 96000}, Case{0.1, 2000, 48000}}) {
    const size_t settle = static_cast<size_t>(c.sr * (c.release_ms * 0.008 + 0.1));
    const size_t step = settle, fall = 2 * settle, total = 3 * settle;
    std::vector<float> x(total);
    for (size_t i = 0; i < total; ++i) {
      const float a = i >= step && i < fall ? 1.0f : 0.001f;  // 0 dBFS between the steps, else -60
      x[i] = i % 2 ? -a : a;
    }
    Compressor comp = prepared<Compressor>({{"attack_ms", c.attack_ms}, {"release_ms", c.release_ms}}, c.sr);
    Stereo in = stereo(x), out = in;
    run(comp, out, c.sr);
    const double full = reduction_at(in, out, fall - 1);
    EXPECT_NEAR(full, oracle_reduction(-18, 3, 6, 0), 0.01);

    size_t attack_at = step, release_at = fall;
    while (attack_at < fall && reduction_at(in, out, attack_at) < (1.0 - std::exp(-1.0)) * full) ++attack_at;
    while (release_at < total && reduction_at(in, out, release_at) > std::exp(-1.0) * full) ++release_at;
    // The first frame after a step already moves one step: the crossing comes at frame tau - 1.
    const double tau_a = c.attack_ms * 0.001 * c.sr, tau_r = c.release_ms * 0.001 * c.sr;
    EXPECT_NEAR(double(attack_at - step) + 1.0, tau_a, std::max(1.0, 0.005 * tau_a)) << c.attack_ms;
    EXPECT_NEAR(double(release_at - fall) + 1.0, tau_r, std::max(1.0, 0.005 * tau_r)) << c.release_ms;
  }
}

// Level changes measured on the output of a settled 0 dBFS steady signal (12 dB over the
// default threshold: 8 dB of reduction at ratio 3).
TEST(Compressor, RangeMixMakeupAndRatio) {
  const double r12 = oracle_reduction(-18, 3, 6, 0);  // 12 dB
  struct Case {
    const char* what;
    ParamMap params;
    double gain_db;  // output level relative to the input
  };
  const Case cases[] = {
      {"defaults", {}, -r12},
      {"range caps the reduction", {{"range_db", 6}}, -6.0},
      {"range 0 disables it", {{"range_db", 0}}, 0.0},
      {"ratio 1 never compresses", {{"ratio", 1}}, 0.0},
      {"parallel mix", {{"mix", 0.5}}, to_db(0.5 + 0.5 * std::pow(10.0, -r12 / 20.0))},
      {"make-up on the wet path", {{"makeup_db", 6}}, 6.0 - r12},
      {"mix 0 ignores make-up", {{"mix", 0}, {"makeup_db", 12}}, 0.0},
      {"hard knee", {{"knee_db", 0}, {"threshold_db", -12}}, -12.0 * 2.0 / 3.0},
  };
  for (const auto& c : cases) {
    Compressor comp = prepared<Compressor>(c.params);
    Stereo in = stereo(steady(9600, 1.0f)), out = in;
    run(comp, out, 48000.0f);
    EXPECT_NEAR(to_db(std::fabs(out.left.back())), c.gain_db, 0.01) << c.what;
    EXPECT_EQ(out.left, out.right) << c.what;
  }
  // mix 0: the output is the input, while the meter still shows the reduction that would apply.
  Compressor dry = prepared<Compressor>({{"mix", 0}, {"makeup_db", 12}});
  Stereo in = stereo(sine(997, 48000, 4800, 0.8)), out = in;
  run(dry, out, 48000.0f);
  EXPECT_EQ(out.left, in.left);
  EXPECT_GT(dry.tap()->meter(Compressor::METER_REDUCTION), 5.0f);
}

TEST(Compressor, StaticPointsAtTheKneeAndBelowTheThreshold) {
  EXPECT_NEAR(settled_reduction({{"attack_ms", 0.1}}, -18.0), 0.5, 0.005);  // (2/3) x 9 / 12
  EXPECT_NEAR(settled_reduction({{"attack_ms", 0.1}, {"knee_db", 0}}, -18.0), 0.0, 1e-6);
  EXPECT_NEAR(settled_reduction({{"attack_ms", 0.1}, {"knee_db", 0}}, -18.5), 0.0, 1e-6);
}

// The key filter is a Butterworth high-pass: heard through key listen, a key tone comes out
// with the oracle's magnitude; it also sets what the detector compresses from.
TEST(Compressor, KeyHighPassShapesTheDetector) {
  const float sr = 48000.0f;
  for (const auto& r : golden_rows("highpass2_response.csv")) {
    ASSERT_EQ(r[0], sr);
    Compressor listen = prepared<Compressor>({{"key_hpf_hz", r[1]}, {"key_listen", 1}});
    Stereo key = stereo(sine(r[2], sr, 48000, 0.5));
    Stereo out = stereo(sine(1000, sr, 48000, 0.25));
    run(listen, out, sr, 256, &key);
    const auto tail = std::span(out.left).last(24000);
    EXPECT_NEAR(to_db(tone_amplitude(tail, r[2], sr) / 0.5), r[3], 0.02) << r[2] << " Hz";
  }

  // A 250 Hz key at 0 dBFS: with the filter at 500 Hz the detector hears it -12.3 dB down.
  double key_level_db = 0.0;
  for (const auto& r : golden_rows("highpass2_response.csv"))
    if (r[1] == 500 && r[2] == 250) key_level_db = r[3];
  ASSERT_LT(key_level_db, -12.0);
  for (double hpf : {20.0, 500.0}) {
    Compressor comp = prepared<Compressor>({{"threshold_db", -30},
                                            {"ratio", 4},
                                            {"knee_db", 0},
                                            {"attack_ms", 0.1},
                                            {"release_ms", 2000},
                                            {"key_hpf_hz", hpf}});
    Stereo key = stereo(sine(250, sr, 48000, 1.0));
    Stereo in = stereo(steady(48000, 0.01f)), out = in;
    run(comp, out, sr, 256, &key);
    const double heard = hpf > 20 ? key_level_db : 0.0;
    EXPECT_NEAR(reduction_at(in, out, in.size() - 1), (heard + 30.0) * 0.75, 0.05) << hpf;
  }
}

TEST(Compressor, KeyListenOutputsTheDetectorSignal) {
  const float sr = 48000.0f;
  Stereo key{sine(300, sr, 2048, 0.7), sine(450, sr, 2048, 0.3)};
  Stereo in = stereo(sine(1000, sr, 2048, 0.5));

  Compressor with_key = prepared<Compressor>({{"key_listen", 1}});
  Stereo out = in;
  run(with_key, out, sr, 256, &key);
  EXPECT_EQ(out.left, key.left);
  EXPECT_EQ(out.right, key.right);

  // Without a key it is the input itself; the filter switches in only above 20.5 Hz.
  Stereo dc = stereo(std::vector<float>(2048, 0.5f));
  Compressor off = prepared<Compressor>({{"key_listen", 1}, {"key_hpf_hz", 20.5}});
  out = dc;
  run(off, out, sr);
  EXPECT_EQ(out.left, dc.left);
  Compressor on = prepared<Compressor>({{"key_listen", 1}, {"key_hpf_hz", 20.6}});
  out = dc;
  run(on, out, sr);
  EXPECT_LT(std::fabs(out.left.back()), 0.5f * 0.5f);  // a high-passed step decays
}

TEST(Compressor, SidechainDucksAndAShortKeyIsIgnored) {
  const float sr = 48000.0f;
  const ParamMap duck = {{"threshold_db", -40}, {"ratio", 20}, {"range_db", 6}, {"attack_ms", 1}};
  Stereo key = stereo(steady(9600, 1.0f));
  Stereo in = stereo(steady(9600, 0.001f)), out = in;  // -60 dBFS: far below the threshold
  Compressor comp = prepared<Compressor>(duck);
  run(comp, out, sr, 256, &key);
  EXPECT_NEAR(reduction_at(in, out, in.size() - 1), 6.0, 0.01);
  EXPECT_EQ(comp.tap()->meter(Compressor::METER_KEY), 1.0f);
  EXPECT_NEAR(comp.tap()->meter(Compressor::METER_REDUCTION), 6.0f, 0.01f);

  // A key one frame shorter than each block: the block runs on its own (quiet) input.
  Compressor own = prepared<Compressor>(duck);
  std::vector<float> kl(255, 1.0f), kr(255, 1.0f), l(256, 0.001f), r(256, 0.001f);
  plenvor::dsp::ProcessCtx ctx;
  ctx.sidechain = plenvor::dsp::Sidechain{kl, kr};
  for (int b = 0; b < 40; ++b) {
    std::fill(l.begin(), l.end(), 0.001f);
    std::fill(r.begin(), r.end(), 0.001f);
    own.process(l, r, ctx);
  }
  EXPECT_FLOAT_EQ(l.back(), 0.001f);
  EXPECT_EQ(own.tap()->meter(Compressor::METER_KEY), 0.0f);
  std::vector<float> key_trace(20, -1.0f);
  own.tap()->ring(Compressor::TRACE_KEY).latest(key_trace);
  EXPECT_EQ(key_trace, std::vector<float>(20, 0.0f));
}

TEST(Compressor, EmptyBlockRefreshesTheMeters) {
  Compressor comp = prepared<Compressor>({});
  Stereo key = stereo(steady(4800, 1.0f)), out = stereo(steady(4800, 1.0f));
  run(comp, out, 48000.0f, 256, &key);
  auto tap = comp.tap();
  ASSERT_GT(tap->meter(Compressor::METER_REDUCTION), 5.0f);
  ASSERT_EQ(tap->meter(Compressor::METER_KEY), 1.0f);
  comp.reset();
  comp.process({}, {}, plenvor::dsp::ProcessCtx{});
  EXPECT_EQ(tap->meter(Compressor::METER_REDUCTION), 0.0f);
  EXPECT_EQ(tap->meter(Compressor::METER_KEY), 0.0f);
}

// Absent names take the registry's defaults, for the plug-in's empty map and for an embedding
// caller that passes only a threshold.
TEST(Compressor, AbsentNamesTakeTheRegistryDefaults) {
  Stereo signal{sine(220, 48000, 9600, 0.9), sine(3100, 48000, 9600, 0.6)};
  auto render = [&](const ParamMap& params) { return rendered<Compressor>(params, signal).left; };
  const ParamMap defaults = plenvor::dsp::default_params("compressor");
  ASSERT_EQ(defaults.size(), 10u);
  EXPECT_EQ(render({}), render(defaults));
  ParamMap embedded = defaults;
  embedded["threshold_db"] = -30;
  EXPECT_EQ(render({{"threshold_db", -30}}), render(embedded));
  EXPECT_NE(render({{"threshold_db", -30}}), render(defaults));
}

TEST(Compressor, ResetClearsEnvelopeAndKeyFilters) {
  const ParamMap params = {{"key_hpf_hz", 300}};
  Compressor used = prepared<Compressor>(params), fresh = prepared<Compressor>(params);
  Stereo loud = stereo(sine(100, 48000, 4800, 1.0));
  run(used, loud, 48000.0f);
  used.reset();
  Stereo a = stereo(sine(440, 48000, 2048, 0.7)), b = a;
  run(used, a, 48000.0f);
  run(fresh, b, 48000.0f);
  EXPECT_EQ(a.left, b.left);
}

}  // namespace
