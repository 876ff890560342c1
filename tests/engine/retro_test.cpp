#include "dsp/color/retro/retro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/fft_power.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::color::retro::Retro;
using plenvor::test::Stereo;

// Every module at 0, no tone, all wet at 0 dB: what is left is the 6 ms delay.
const ParamMap ALL_OFF = {{"noise", 0},    {"wobble", 0}, {"distort", 0}, {"digital", 0},  {"space", 0},
                          {"magnetic", 0}, {"tone", 0},   {"mix", 1},     {"output_db", 0}};

Stereo noise(size_t frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  for (size_t i = 0; i < frames; ++i) s.left[i] = u(rng), s.right[i] = u(rng);
  return s;
}

// Runs in blocks of 100 frames with the transport as given.
void run(Retro& p, Stereo& s, bool playing) {
  ProcessCtx ctx;
  ctx.playing = playing;
  for (size_t at = 0; at < s.size(); at += 100) {
    const size_t n = std::min<size_t>(100, s.size() - at);
    p.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
  }
}

Retro prepared(ParamMap params, float rate = 48000.0f) {
  Retro p;
  p.prepare(rate, 1024);
  p.set_params(params);
  return p;
}

ParamMap all_off_with(std::initializer_list<std::pair<const std::string, double>> changes) {
  ParamMap m = ALL_OFF;
  for (const auto& [k, v] : changes) m[k] = v;
  return m;
}

TEST(Retro, EveryModuleOffIsAPureDelayOfItsLatency) {
  struct Case {
    float rate;
    uint32_t latency;
    size_t line;
    ParamMap params;
  };
  const Case cases[] = {
      {48000.0f, 288, 1024, ALL_OFF},
      {96000.0f, 576, 2048, ALL_OFF},
      {44100.0f, 265, 1024, ALL_OFF},
      // magnitude 0 turns every module off whatever their settings
      {48000.0f,
       288,
       1024,
       {{"magnitude", 0},
        {"tone", 0},
        {"noise", 1},
        {"wobble", 1},
        {"distort", 1},
        {"digital", 1},
        {"space", 1},
        {"magnetic", 1}}},
  };
  for (const Case& c : cases) {
    Retro p;
    EXPECT_EQ(p.latency(), 0u);
    p.prepare(c.rate, 1024);
    p.set_params(c.params);
    EXPECT_EQ(p.latency(), c.latency) << c.rate;
    EXPECT_EQ(p.line_length(), c.line) << c.rate;
    const Stereo in = noise(9000, 3);
    Stereo out = in;
    run(p, out, true);
    for (size_t i = 0; i < out.size(); ++i) {
      const float want_l = i >= c.latency ? in.left[i - c.latency] : 0.0f;
      const float want_r = i >= c.latency ? in.right[i - c.latency] : 0.0f;
      ASSERT_EQ(out.left[i], want_l) << c.rate << " frame " << i;
      ASSERT_EQ(out.right[i], want_r) << c.rate << " frame " << i;
    }
  }
}

TEST(Retro, BeforePrepareTheBlockPassesUnchanged) {
  Retro p;
  const Stereo in = noise(500, 4);
  Stereo out = in;
  run(p, out, true);
  EXPECT_EQ(out.left, in.left);
}

// The master tone's filters against their cookbook curves; -1 puts the low-pass at 1600 Hz and 1
// the high-pass at 600 Hz.
TEST(Retro, ToneFiltersMatchTheirCurves) {
  const auto rows = plenvor::test::golden_rows("retro_tone.csv");
  ASSERT_EQ(rows.size(), 24u);
  for (const auto& row : rows) {
    Retro p = prepared(all_off_with({{"tone", row[0]}}));
    Stereo s = plenvor::test::stereo(plenvor::test::sine(row[1], 48000.0, 24000, 0.5));
    run(p, s, false);
    const std::vector<float> last(s.left.end() - 12000, s.left.end());
    EXPECT_NEAR(plenvor::test::to_db(plenvor::test::tone_amplitude(last, row[1], 48000.0) / 0.5), row[2],
                0.05)
        << "tone " << row[0] << " at " << row[1] << " Hz";
  }
  // Within 0.01 of 0 neither filter runs.
  for (double tone : {-0.01, 0.01}) {
    Retro p = prepared(all_off_with({{"tone", tone}}));
    const Stereo in = noise(2000, 5);
    Stereo out = in;
    run(p, out, false);
    EXPECT_EQ(out.left[1500], in.left[1500 - 288]) << tone;
  }
}

// The hum is 0.04 x (0.6 sin a + 0.3 sin 2a + 0.18 sin 3a + 0.08 sin 5a + 0.04 sin 7a) at 50 or 60 Hz.
TEST(Retro, HumHasItsHarmonics) {
  for (auto [type, f0] : {std::pair{2, 50.0}, std::pair{3, 60.0}}) {
    Retro p = prepared(all_off_with({{"noise", 1}, {"noise_type", type}}));
    Stereo s{std::vector<float>(96000), std::vector<float>(96000)};
    run(p, s, true);
    const std::vector<float> last(s.left.end() - 48000, s.left.end());
    const double want[8] = {0, 0.6, 0.3, 0.18, 0, 0.08, 0, 0.04};
    for (int h = 1; h <= 7; ++h)
      EXPECT_NEAR(plenvor::test::tone_amplitude(last, h * f0, 48000.0), 0.04 * want[h], 2e-4)
          << type << " h" << h;
    EXPECT_EQ(s.left, s.right);
  }
}

// Generated noise plays only while the transport runs.
TEST(Retro, NoiseOnlyWhileTheTransportPlays) {
  for (int type = 0; type < 4; ++type) {
    Retro stopped = prepared(all_off_with({{"noise", 1}, {"noise_type", type}}));
    Stereo s{std::vector<float>(9600), std::vector<float>(9600)};
    run(stopped, s, false);
    for (float v : s.left) ASSERT_EQ(v, 0.0f) << type;
    Retro playing = prepared(all_off_with({{"noise", 1}, {"noise_type", type}}));
    Stereo t{std::vector<float>(48000), std::vector<float>(48000)};
    run(playing, t, true);
    double energy = 0;
    for (float v : t.left) energy += double(v) * v;
    EXPECT_GT(energy, 1e-4) << type;
  }
}

// 16 bits at the host's own rate changes the signal only by rounding to 16 bits.
TEST(Retro, DigitalAtSixteenBitsOnlyRounds) {
  Retro p = prepared(all_off_with({{"digital", 1}, {"bits", 16}, {"rate_hz", 48000}}));
  const Stereo in = noise(4800, 6);
  Stereo out = in;
  run(p, out, false);
  size_t changed = 0;
  for (size_t i = 288; i < out.size(); ++i) {
    const float x = in.left[i - 288];
    ASSERT_NEAR(out.left[i], std::round(x * 32768.0f) / 32768.0f, 1e-7f) << i;
    changed += out.left[i] != x;
  }
  EXPECT_GT(changed, 4000u);
}

// The soft drive's small-signal gain is (1 - d) + d (1 + 12 d^2)^0.25: at d = 1, 13^0.25.
TEST(Retro, SoftDriveSmallSignalGain) {
  for (double d : {0.5, 1.0}) {
    Retro p = prepared(all_off_with({{"distort", d}}));
    Stereo s = plenvor::test::stereo(plenvor::test::sine(1000.0, 48000.0, 24000, 0.001));
    run(p, s, false);
    const std::vector<float> last(s.left.end() - 12000, s.left.end());
    const double want = (1 - d) + d * std::pow(1 + 12 * d * d, 0.25);
    EXPECT_NEAR(plenvor::test::tone_amplitude(last, 1000.0, 48000.0) / 0.001, want, 0.002 * want) << d;
  }
}

// The drive runs its two filters side by side over whole runs where it is on and frame by frame
// where it glides on or off: blocks of one frame and of 250 frames must give the same samples, also
// while the amount glides to 0 and back.
TEST(Retro, SoftDriveIsTheSameWhateverTheBlockSize) {
  const Stereo in = noise(6000, 5);
  std::vector<Stereo> outs;
  for (size_t block : {size_t{1}, size_t{250}}) {
    Retro p = prepared(all_off_with({{"distort", 0.8}}));
    Stereo s = in;
    ProcessCtx ctx;
    for (size_t at = 0; at < s.size(); at += block) {
      if (at >= 2000 && at < 2000 + block) p.set_params(all_off_with({{"distort", 0}}));
      if (at >= 4000 && at < 4000 + block) p.set_params(all_off_with({{"distort", 1}}));
      const size_t n = std::min(block, s.size() - at);
      p.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
    }
    outs.push_back(s);
  }
  EXPECT_EQ(outs[0].left, outs[1].left);
  EXPECT_EQ(outs[0].right, outs[1].right);
  EXPECT_NE(outs[1].left, in.left);
}

// The lines are written a stretch at a time ahead of a run's reads, in chunks that shrink at low
// rates where the wobble's reads come close to the writes, and the random words are made ahead in
// batches: with every module on, the noise playing and out-of-range samples in the input, the
// output is the same sample for sample whatever the block size, down to rates whose chunks are
// single frames.
TEST(Retro, EveryModuleIsTheSameWhateverTheBlockSizeAndRate) {
  const ParamMap busy = {{"noise", 1}, {"wobble", 1},   {"distort", 1}, {"digital", 1},
                         {"space", 1}, {"magnetic", 1}, {"tone", -0.8}, {"mix", 0.5}};
  for (float rate : {1000.0f, 3000.0f, 8000.0f, 48000.0f}) {
    Stereo in = noise(12000, 11);
    in.left[5000] = INFINITY;
    in.right[5001] = 1e30f;
    std::vector<Stereo> outs;
    for (size_t block : {size_t{1}, size_t{7}, size_t{256}}) {
      Retro p = prepared(busy, rate);
      Stereo s = in;
      ProcessCtx ctx;
      ctx.playing = true;
      for (size_t at = 0; at < s.size(); at += block) {
        const size_t n = std::min(block, s.size() - at);
        p.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
      }
      outs.push_back(s);
    }
    for (size_t i = 1; i < outs.size(); ++i) {
      EXPECT_EQ(outs[0].left, outs[i].left) << rate << " block case " << i;
      EXPECT_EQ(outs[0].right, outs[i].right) << rate << " block case " << i;
    }
  }
}

// The tape's small-signal gain is 1 + m ((1 + 3m)^0.2 - 1) (the curve's slope at 0 times
// (1 + 3m)^-0.8), here at 1 kHz where the head bump and the top loss are within 0.2 dB of flat; and
// over ten seconds at least one dropout pulls the level down.
TEST(Retro, MagneticGainAndDropouts) {
  Retro p = prepared(all_off_with({{"magnetic", 1}}));
  Stereo s = plenvor::test::stereo(plenvor::test::sine(1000.0, 48000.0, 480000, 0.001));
  run(p, s, false);
  const std::vector<float> start(s.left.begin() + 4800, s.left.begin() + 9600);
  EXPECT_NEAR(plenvor::test::to_db(plenvor::test::tone_amplitude(start, 1000.0, 48000.0) / 0.001),
              plenvor::test::to_db(std::pow(4.0, 0.2)), 0.2);
  double quietest = 1.0;
  for (size_t at = 4800; at + 480 <= s.size(); at += 480) {
    const std::vector<float> part(s.left.begin() + at, s.left.begin() + at + 480);
    quietest =
        std::min(quietest, plenvor::test::tone_amplitude(part, 1000.0, 48000.0) / 0.001 / std::pow(4.0, 0.2));
  }
  EXPECT_LT(quietest, 0.8);
}

// The tape's curve, its head bump and top loss, the dropout gain and the tone's low-pass run in one
// pass: the output equals the straightforward chain in double precision (the curve, then each
// section designed from its cookbook formulas and run in direct form) on the input delayed by the
// latency, while no dropout happens (the dropout gain stays at 1). What is left is the rounding of
// 32-bit coefficients (most of it in the 85 Hz bump) and of the curve's approximations, some 1e-4 of
// the level; a missing stage is off by a hundred times that.
TEST(Retro, TapeAndToneMatchThePlainChain) {
  Retro p = prepared(all_off_with({{"magnetic", 1}, {"tone", -1}}));
  const Stereo in = noise(4800, 9);
  Stereo s = in;
  for (float& x : s.left) x *= 0.3f;
  for (float& x : s.right) x *= 0.3f;
  const Stereo quiet = s;
  ProcessCtx ctx;
  for (size_t at = 0; at < s.size(); at += 100) {
    p.process(std::span(s.left).subspan(at, 100), std::span(s.right).subspan(at, 100), ctx);
    ASSERT_EQ(p.tap()->meter(Retro::METER_DROPOUT), 1.0f) << at;
  }
  struct Section {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double tick(double x) {
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      return y;
    }
  };
  const auto design = [](bool peak, double f, double q, double db) {
    const double w = 2 * M_PI * f / 48000.0, cs = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double a = std::pow(10.0, db / 40);
    const double b[3] = {peak ? 1 + alpha * a : (1 - cs) / 2, peak ? -2 * cs : 1 - cs,
                         peak ? 1 - alpha * a : (1 - cs) / 2};
    const double a0 = peak ? 1 + alpha / a : 1 + alpha, a2 = peak ? 1 - alpha / a : 1 - alpha;
    return Section{b[0] / a0, b[1] / a0, b[2] / a0, -2 * cs / a0, a2 / a0};
  };
  for (int c = 0; c < 2; ++c) {
    const std::vector<float>& x = c ? quiet.right : quiet.left;
    const std::vector<float>& got = c ? s.right : s.left;
    Section bump = design(true, 85, 1.1, 4), loss = design(false, 9000, 0.6, 0),
            tone = design(false, 1600, 0.70710677, 0);
    double worst = 0;
    for (size_t k = 0; k < x.size(); ++k) {
      const double u = k >= 288 ? x[k - 288] : 0.0, v = 4 * u;
      const double taped = std::pow(4.0, -0.8) * std::tanh(v + 0.05 * v * v / (v * v + 1));
      worst = std::max(worst, std::fabs(tone.tick(loss.tick(bump.tick(taped))) - got[k]));
    }
    EXPECT_LT(worst, 1e-4) << c;
  }
}

// The pitch deviation of the wow and flutter: the delay's slope times -1731.234 cents, at most
// about 1.731 x (2.6 x 2 pi x rate + 0.1 x 2 pi x 6.3) cents with the depth at 1.
TEST(Retro, WobblePitchDeviationFollowsTheDelay) {
  Retro p = prepared(all_off_with({{"wobble", 1}, {"wobble_rate_hz", 6}}));
  Stereo s = plenvor::test::stereo(std::vector<float>(48000));
  const auto track = plenvor::test::meter_track(p, s, 48000.0f, Retro::METER_PITCH);
  float high = 0.0f;
  for (float cents : track) high = std::max(high, std::fabs(cents));
  const double most = 1.731234 * (2.6 * 2 * M_PI * 6 + 0.1 * 2 * M_PI * 6.3);
  EXPECT_GT(high, 0.85 * most);
  EXPECT_LT(high, 1.1 * most);
  Retro still = prepared(all_off_with({{"wobble", 0}}));
  Stereo t = plenvor::test::stereo(std::vector<float>(4800));
  for (float cents : plenvor::test::meter_track(still, t, 48000.0f, Retro::METER_PITCH))
    ASSERT_EQ(cents, 0.0f);
}

}  // namespace
