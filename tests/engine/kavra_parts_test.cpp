// The analog synthesizer's sound parts, each alone: oscillators, saturator, ladder, envelopes,
// LFOs, drift and matrix, half-band decimator, tape delay and spring, measured against
// tools/oracles/kavra_golden.py and the closed forms of their designs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/kavra/env.h"
#include "dsp/kavra/fx.h"
#include "dsp/kavra/ladder.h"
#include "dsp/kavra/modulation.h"
#include "dsp/kavra/osc.h"
#include "support/alloc_guard.h"
#include "support/fft_power.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using namespace plenvor::dsp::kavra;
using plenvor::test::golden_rows;

constexpr double R4 = 192000.0;  // the voice's rate at a 48 kHz host

TEST(KavraSoftSat, Curve) {
  const struct {
    float x, y;
  } cases[] = {{3, 1},      {4, 1},         {5, 1},          {-6, -1},          {0.5f, 0.465812f},
               {0, 0},      {-0.5f, -0.465812f}, {4.97f, 1},  {INFINITY, 1},    {-INFINITY, -1}};
  for (const auto& c : cases) EXPECT_NEAR(osc::soft_sat(c.x), c.y, 1e-6) << c.x;
  // Odd, monotone and never beyond ±1 on the way up.
  float last = -1.0f;
  for (float x = -6.0f; x <= 6.0f; x += 0.001f) {
    const float y = osc::soft_sat(x);
    EXPECT_GE(y, last - 1e-6f) << x;
    EXPECT_LE(std::abs(y), 1.0f);
    EXPECT_FLOAT_EQ(osc::soft_sat(-x), -y);
    last = y;
  }
}

TEST(KavraOsc, ShapeOfRows) {
  const struct {
    int wave;
    float shape, pwm;
    osc::WaveMix mix;
  } cases[] = {
      {0, 0.9f, 0.3f, {1, 0, 0, 0.5f}},     {1, 0.0f, 0.0f, {0.5f, 0.5f, 0, 0.5f}},
      {2, 1.0f, -0.2f, {0, 1, 0, 0.5f}},    {3, 0.5f, 0.0f, {0, 0, 1, 0.5f}},
      {4, 0.5f, 0.0f, {0, 0, 1, 0.3f}},     {5, 0.5f, 0.0f, {0, 0, 1, 0.12f}},
      {5, 0.0f, 0.0f, {0, 0, 1, 0.03f}},    {3, 1.0f, 0.45f, {0, 0, 1, 0.97f}},
      {4, 0.75f, 0.1f, {0, 0, 1, 0.59f}},   {6, 0.0f, 0.0f, {1, 0, 0, 0.5f}},
      {6, 1.0f / 3.0f, 0.0f, {0, 1, 0, 0.5f}}, {6, 2.0f / 3.0f, 0.0f, {0, 0, 1, 0.5f}},
      {6, 1.0f, 0.0f, {0, 0, 1, 0.06f}},    {6, 0.5f, 0.0f, {0, 0.5f, 0.5f, 0.5f}},
      {6, 0.1f, 0.0f, {0.7f, 0.3f, 0, 0.5f}}, {9, 0.9f, 0.5f, {0, 0, 1, 0.06f}},
      {6, 0.3f, -0.5f, {1, 0, 0, 0.5f}},
  };
  for (const auto& c : cases) {
    const osc::WaveMix m = osc::shape_of(c.wave, c.shape, c.pwm);
    EXPECT_NEAR(m.tri, c.mix.tri, 1e-5) << c.wave << " " << c.shape;
    EXPECT_NEAR(m.saw, c.mix.saw, 1e-5) << c.wave << " " << c.shape;
    EXPECT_NEAR(m.pulse, c.mix.pulse, 1e-5) << c.wave << " " << c.shape;
    EXPECT_NEAR(m.width, c.mix.width, 1e-5) << c.wave << " " << c.shape;
  }
}

std::vector<float> run_osc(const osc::WaveMix& mix, float dt, size_t frames) {
  osc::Osc o;
  std::vector<float> out(frames);
  for (float& v : out) {
    v = o.value(mix, dt);
    o.advance(dt);
  }
  return out;
}

// Between-harmonic power at 4 x 48 kHz at least 15 dB below a naive oscillator's over the whole
// band (the two-sample correction leaves about 16 dB there, mostly above 24 kHz); in the band the
// decimators keep (up to 24 kHz) at least 40 dB below.
TEST(KavraOsc, PolyBlepSawAndSquareAliasFarLessThanNaive) {
  const auto rows = golden_rows("kavra_alias.csv");
  ASSERT_FALSE(rows.empty());
  constexpr size_t SIZE = 65536, SKIP = 2048;
  for (const auto& row : rows) {
    const double f0 = row[1];
    const auto dt = static_cast<float>(f0 / R4);
    std::vector<float> naive(SKIP + SIZE);
    for (size_t i = 0; i < naive.size(); ++i)
      naive[i] = static_cast<float>(2.0 * std::fmod(static_cast<double>(i) * dt, 1.0) - 1.0);
    naive.erase(naive.begin(), naive.begin() + SKIP);
    // The measurement made here gives the reference's figures for the naive saw.
    const auto naive_spectrum = plenvor::test::spectrum(naive, SIZE, R4);
    EXPECT_NEAR(plenvor::test::alias_ratio_db(naive_spectrum, f0), row[2], 0.5);
    EXPECT_NEAR(plenvor::test::alias_ratio_db(naive_spectrum, f0, 8, 24000.0), row[4], 0.5);
    const struct {
      int wave;
      double naive_db, naive_kept_db;
    } waves[] = {{2, row[2], row[4]}, {3, row[3], row[5]}};
    for (const auto& w : waves) {
      auto out = run_osc(osc::shape_of(w.wave, 0.5f, 0.0f), dt, SKIP + SIZE);
      out.erase(out.begin(), out.begin() + SKIP);
      const auto s = plenvor::test::spectrum(out, SIZE, R4);
      const double whole = plenvor::test::alias_ratio_db(s, f0), kept = plenvor::test::alias_ratio_db(s, f0, 8, 24000.0);
      EXPECT_LT(whole, w.naive_db - 15.0) << "wave " << w.wave << " at " << f0 << " Hz: " << whole;
      EXPECT_LT(kept, w.naive_kept_db - 40.0) << "wave " << w.wave << " at " << f0 << " Hz: " << kept;
    }
  }
}

// The fraction of a cycle at the high level is the width the mix asks for; the pulse carries no DC.
TEST(KavraOsc, PulseWidthsAndTheirClamps) {
  const struct {
    int wave;
    float shape, pwm, width;
  } cases[] = {{3, 0.5f, 0.0f, 0.5f},   {4, 0.5f, 0.0f, 0.3f},  {5, 0.5f, 0.0f, 0.12f}, {5, 0.0f, 0.0f, 0.03f},
               {3, 1.0f, 0.45f, 0.97f}, {6, 1.0f, 0.0f, 0.06f}, {4, 0.75f, 0.1f, 0.59f}, {3, 0.5f, -0.2f, 0.3f}};
  constexpr float DT = 0.000731f;
  constexpr size_t N = 400000;
  for (const auto& c : cases) {
    const auto out = run_osc(osc::shape_of(c.wave, c.shape, c.pwm), DT, N);
    size_t high = 0;
    double sum = 0.0;
    for (float v : out) {
      high += v > 0.0f;
      sum += v;
    }
    EXPECT_NEAR(static_cast<double>(high) / N, c.width, 0.003) << c.wave << " " << c.shape << " " << c.pwm;
    EXPECT_NEAR(sum / N, 0.0, 0.003) << c.wave << " " << c.shape << " " << c.pwm;
  }
  // At 0 Hz nothing is corrected and the width's clamp opens to [0, 1].
  osc::Osc o;
  o.phase = 0.01f;
  EXPECT_FLOAT_EQ(o.value(osc::shape_of(5, 0.0f, 0.0f), 0.0f), 1.94f);
  o.phase = 0.0f;
  EXPECT_FLOAT_EQ(o.value(osc::shape_of(2, 0.5f, 0.0f), 0.0f), -1.0f);
  // At the voice's cap of 0.45 the width stays within [0.45, 0.55]: a 3% pulse plays as 45%.
  const float dt = 0.45f;
  const auto narrow = run_osc(osc::shape_of(5, 0.0f, 0.0f), dt, 200000);
  const auto held = run_osc({0, 0, 1, 0.45f}, dt, 200000);
  EXPECT_EQ(narrow, held);
}

// Hard sync: the slave restarts where the master's reset fell within the sub-sample, with a
// one-sub-sample correction only when its value jumps.
// Four sub-samples at once give, bit for bit, what value and advance give one by one: every wave
// and shape, increments from deep bass to the top clamp (where the residuals of both edges overlap).
TEST(KavraOsc, FourAtOnceAreTheOneByOneValues) {
  for (int wave = 0; wave <= 6; ++wave) {
    for (const float shape : {0.1f, 0.5f, 0.95f}) {
      const osc::WaveMix m = osc::shape_of(wave, shape, 0.0f);
      for (const float dt : {0.0007f, 0.013f, 0.21f, 0.45f}) {
        osc::Osc four, one;
        for (int frame = 0; frame < 200; ++frame) {
          const plenvor::dsp::Lanes got = four.next_four(m, dt);
          for (int k = 0; k < 4; ++k) {
            const float want = one.value(m, dt);
            one.advance(dt);
            ASSERT_EQ(got[k], want) << "wave " << wave << " shape " << shape << " dt " << dt << " frame " << frame;
          }
        }
      }
    }
  }
}

TEST(KavraOsc, HardSyncCases) {
  const struct {
    const char* what;
    osc::WaveMix mix;
    float slave_phase_before, dt2, master_phase, dt1;
    float phase_after;
    bool pending;
    float jump;
  } cases[] = {
      {"saw mid-cycle", {0, 1, 0, 0.5f}, 0.52f, 0.02f, 0.005f, 0.01f, 0.01f, true, -1.02f},
      {"saw at its own restart", {0, 1, 0, 0.5f}, 0.01f, 0.02f, 0.005f, 0.01f, 0.01f, false, 0.0f},
      {"triangle at its top", {1, 0, 0, 0.5f}, 0.51f, 0.02f, 0.005f, 0.01f, 0.01f, true, -2.0f},
      {"square in its high half", {0, 0, 1, 0.5f}, 0.26f, 0.02f, 0.005f, 0.01f, 0.01f, false, 0.0f},
      {"square in its low half", {0, 0, 1, 0.5f}, 0.76f, 0.02f, 0.005f, 0.01f, 0.01f, true, 2.0f},
      {"master reset at the sub-sample's start", {0, 1, 0, 0.5f}, 0.52f, 0.02f, 0.01f, 0.01f, 0.02f, true, -1.0f},
      {"master at 0 Hz", {0, 1, 0, 0.5f}, 0.5f, 0.02f, 0.3f, 0.0f, 0.0f, true, -1.0f},
  };
  for (const auto& c : cases) {
    osc::Osc slave;
    slave.phase = c.slave_phase_before;
    osc::hard_sync(slave, c.mix, c.dt2, c.master_phase, c.dt1);
    EXPECT_NEAR(slave.phase, c.phase_after, 1e-6) << c.what;
    EXPECT_EQ(slave.pending, c.pending) << c.what;
    if (c.pending) {
      EXPECT_NEAR(slave.jump, c.jump, 1e-5) << c.what;
    }
  }
}

// Synced, osc 2 plays with osc 1's period: its partials fall on osc 1's harmonics.
TEST(KavraOsc, SyncLocksToTheMasterPeriod) {
  constexpr size_t SIZE = 65536, SKIP = 2048;
  const double f0 = 880.0;
  const auto dt1 = static_cast<float>(f0 / R4), dt2 = static_cast<float>(2.37 * f0 / R4);
  for (int wave : {0, 2, 3}) {
    const osc::WaveMix mix = osc::shape_of(wave, 0.5f, 0.0f);
    auto render = [&](bool sync) {
      osc::Osc master, slave;
      std::vector<float> out;
      for (size_t i = 0; i < SKIP + SIZE; ++i) {
        const float v = slave.value(mix, dt2);
        slave.pending = false;
        if (i >= SKIP) out.push_back(v);
        slave.advance(dt2);
        if (master.advance(dt1) && sync) osc::hard_sync(slave, mix, dt2, master.phase, dt1);
      }
      return plenvor::test::alias_ratio_db(plenvor::test::spectrum(out, SIZE, R4), f0, 8, 24000.0);
    };
    EXPECT_LT(render(true), -30.0) << wave;
    EXPECT_GT(render(false), -10.0) << wave;
  }
}

TEST(KavraOsc, SubAndNoise) {
  // The square sub is band-limited like the pulse; the sine is a sine.
  osc::SubOsc square, sine;
  const float dt = 0.01f;
  double sum = 0.0;
  for (int i = 0; i < 100000; ++i) {
    sum += square.next(false, dt);
    const float p = sine.phase;
    EXPECT_NEAR(sine.next(true, dt), std::sin(2.0 * M_PI * p), 1e-5);
  }
  EXPECT_NEAR(sum / 100000, 0.0, 1e-3);
  // The first white values from the seed's xorshift.
  osc::Noise n;
  uint32_t x = 12648431;
  for (int i = 0; i < 3; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_NEAR(n.next(false), 0.7 * (2.0 * (x / 4294967296.0) - 1.0), 1e-6);
  }
  EXPECT_EQ(n.b0, 0.0f);  // white leaves the pink states alone
  // Pink falls about 3 dB per octave: compare power in two octave-spaced bands.
  std::vector<float> pink(1 << 18);
  for (float& v : pink) v = n.next(true);
  const auto s = plenvor::test::spectrum(pink, pink.size(), 48000.0);
  const double low = s.band_power(250, 500), high = s.band_power(4000, 8000);
  // Equal power per octave: 4 octaves apart the band powers stay within 2 dB of each other.
  EXPECT_NEAR(10.0 * std::log10(high / low), 0.0, 2.0);
}

TEST(KavraLadder, ResponseMatchesTheBilinearForm) {
  const auto rows = golden_rows("kavra_ladder.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    const float m = ladder::Ladder::response(static_cast<int>(r[0]), static_cast<float>(r[1]),
                                             static_cast<float>(r[2]), static_cast<float>(r[3]),
                                             static_cast<float>(r[4]), static_cast<float>(r[5]));
    EXPECT_NEAR(20.0 * std::log10(m), r[6], 0.01)
        << "tap " << r[0] << " at " << r[1] << " Hz, cutoff " << r[2] << ", k " << r[4] << ", comp " << r[5];
  }
  // DC: unity, 1/5.5 with full feedback, unity again with compensation; taps above 3 are the fourth.
  EXPECT_NEAR(ladder::Ladder::response(3, 0, 1000, 192000, 0, 0), 1.0, 1e-6);
  EXPECT_NEAR(ladder::Ladder::response(3, 0, 1000, 192000, 4.5f, 0), 1.0 / 5.5, 1e-6);
  EXPECT_NEAR(ladder::Ladder::response(3, 0, 1000, 192000, 4.5f, 1), 1.0, 1e-6);
  EXPECT_EQ(ladder::Ladder::response(7, 3000, 1000, 192000, 2, 0), ladder::Ladder::response(3, 3000, 1000, 192000, 2, 0));
}

// The prewarped cutoff, computed without a library call, is tan(π r) in f64 rounded to f32: at
// most one f32 step away, and exactly it nearly everywhere.
TEST(KavraLadder, WarpedCutoffIsTheTangent) {
  size_t differing = 0, count = 0;
  for (float cutoff = 0.01f; cutoff < 100000.0f; cutoff *= 1.001f, ++count) {
    const double r = std::clamp(static_cast<double>(cutoff) / 192000.0, 1e-6, 0.49);
    const auto want = static_cast<float>(std::tan(M_PI * r));
    const float got = ladder::warped(cutoff, 192000.0f);
    EXPECT_TRUE(got == want || got == std::nextafter(want, 0.0f) || got == std::nextafter(want, INFINITY)) << cutoff;
    differing += got != want;
  }
  EXPECT_LT(differing, count / 1000 + 1);
}

// A small sine through tick follows the response within 0.2 dB up to 0.4 of Nyquist.
TEST(KavraLadder, SmallSignalSweepFollowsTheResponse) {
  const auto rows = golden_rows("kavra_ladder.csv");
  ASSERT_FALSE(rows.empty());
  constexpr float AMPLITUDE = 0.001f;
  size_t measured = 0;
  for (const auto& r : rows) {
    const double freq = r[1], cutoff = r[2], rate = r[3], k = r[4], comp = r[5];
    if (r[0] != 0 || freq <= 0.0 || freq > 0.2 * rate || k > 3.0) continue;  // one run gives the four taps
    ladder::Ladder l;
    const auto settle = static_cast<size_t>(rate * 0.05), length = static_cast<size_t>(std::max(rate * 40.0 / freq, 8192.0));
    std::vector<float> taps[4];
    for (size_t i = 0; i < settle + length; ++i) {
      const auto x = static_cast<float>(AMPLITUDE * std::sin(2.0 * M_PI * freq * static_cast<double>(i) / rate));
      const auto y = l.tick(x, static_cast<float>(cutoff), static_cast<float>(rate), static_cast<float>(k),
                            static_cast<float>(comp));
      if (i >= settle)
        for (int t = 0; t < 4; ++t) taps[t].push_back(y[t]);
    }
    for (const auto& want : rows) {
      if (want[1] != freq || want[2] != cutoff || want[3] != rate || want[4] != k || want[5] != comp) continue;
      const double gain = plenvor::test::tone_amplitude(taps[static_cast<int>(want[0])], freq, rate) / AMPLITUDE;
      if (want[6] < -100.0) continue;  // below what a float sine measures
      EXPECT_NEAR(20.0 * std::log10(gain), want[6], 0.2)
          << "tap " << want[0] << " at " << freq << " Hz, cutoff " << cutoff << ", k " << k;
      ++measured;
    }
  }
  EXPECT_GT(measured, 50u);
}

// Driven hard, the ladder's output stays bounded and finite.
TEST(KavraLadder, SelfOscillationStaysBounded) {
  ladder::Ladder l;
  float peak = 0.0f;
  for (int i = 0; i < 192000; ++i) {
    const auto y = l.tick(i == 0 ? 1.0f : 0.0f, 1000.0f, 192000.0f, 4.5f, 0.0f);
    peak = std::max(peak, std::abs(y[3]));
    ASSERT_TRUE(std::isfinite(y[3]));
  }
  EXPECT_GT(peak, 0.1f);  // it rings on by itself
  EXPECT_LT(peak, 2.0f);
}

// Coefficients kept from one sample to the next take the loop's shorter path; driven into the
// saturator with strong feedback, it gives what a cutoff given afresh each sample gives, through
// held stretches, a sweep, and a cutoff that jumps every 64 samples.
TEST(KavraLadder, KeptCoefficientsFollowTheSameLoop) {
  ladder::Ladder fresh, kept;
  constexpr float K = 3.9f, COMP = 0.5f, RATE = 192000.0f;
  double worst = 0.0, peak = 0.0;
  for (size_t i = 0; i < 8000; ++i) {
    float cutoff = 1500.0f;
    if (i >= 2000 && i < 4000) cutoff = 1500.0f * std::pow(4.0f, static_cast<float>(i - 2000) / 2000.0f);
    if (i >= 4000 && i < 6000) cutoff = 900.0f;
    if (i >= 6000) cutoff = (i / 64) % 2 ? 700.0f : 5000.0f;
    const float x = 1.5f * static_cast<float>(2.0 * std::fmod(110.0 * static_cast<double>(i) / RATE, 1.0) - 1.0);
    const auto a = fresh.tick(x, cutoff, RATE, K, COMP);
    const auto b = kept.tick_tuned(x, ladder::Ladder::tune(ladder::warped(cutoff, RATE), K, COMP));
    for (size_t t = 0; t < 4; ++t) {
      worst = std::max(worst, static_cast<double>(std::abs(a[t] - b[t])));
      peak = std::max(peak, static_cast<double>(std::abs(a[t])));
    }
  }
  EXPECT_GT(peak, 0.3);
  EXPECT_LT(worst, 1e-5);
}

// Four cutoffs' coefficients at once are, field by field, those made one at a time: through the
// clamps at both ends and across the range.
TEST(KavraLadder, FourCutoffsTuneAsOneAtATime) {
  const float cutoffs[] = {0.05f, 8.0f, 61.7f, 440.0f, 1234.5f, 9000.0f, 86400.0f, 200000.0f};
  for (size_t start = 0; start < std::size(cutoffs); start += 4) {
    const plenvor::dsp::Lanes four = {cutoffs[start], cutoffs[start + 1], cutoffs[start + 2], cutoffs[start + 3]};
    const plenvor::dsp::Lanes g = ladder::warped_four(four, 192000.0f);
    ladder::Ladder::Tuned tuned[4];
    ladder::Ladder::tune_four(g, 3.3f, 0.4f, tuned);
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_EQ(g[i], ladder::warped(four[i], 192000.0f)) << four[i];
      const ladder::Ladder::Tuned one = ladder::Ladder::tune(g[i], 3.3f, 0.4f);
      const double got[] = {tuned[i].G, tuned[i].G2, tuned[i].G3, tuned[i].G4, tuned[i].keep,
                            tuned[i].kd, tuned[i].scale, tuned[i].inv, tuned[i].pull};
      const double want[] = {one.G, one.G2, one.G3, one.G4, one.keep, one.kd, one.scale, one.inv, one.pull};
      for (size_t f = 0; f < std::size(got); ++f) EXPECT_EQ(got[f], want[f]) << four[i] << " field " << f;
    }
  }
}

struct Segments {
  size_t attack = 0, decay = 0, release = 0;
};

// Steps spent in attack (from 0) and decay (from 1), then in release from 1.
Segments measure(const env::EnvParams& p, float rate) {
  Segments s;
  env::Env e;
  e.set(p, rate);
  e.trigger();
  while (e.stage == env::ATTACK && s.attack < 10000000) {
    e.next();
    ++s.attack;
  }
  while (e.stage == env::DECAY && s.decay < 10000000) {
    e.next();
    ++s.decay;
  }
  e.level = 1.0f;
  e.release();
  while (e.stage == env::RELEASE && s.release < 10000000) {
    e.next();
    ++s.release;
  }
  return s;
}

TEST(KavraEnv, SegmentTimesFollowTheClosedForms) {
  const auto rows = golden_rows("kavra_envelope.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    const env::EnvParams p{static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                           static_cast<float>(r[3]), false};
    const Segments s = measure(p, static_cast<float>(r[4]));
    // Coefficients held in f32: long segments may differ from the f64 forms by a fraction of a percent.
    auto tolerance = [](double n) { return std::max(1.0, 0.002 * n); };
    EXPECT_NEAR(static_cast<double>(s.attack), r[5], tolerance(r[5])) << r[0] << " ms attack";
    EXPECT_NEAR(static_cast<double>(s.decay), r[6], tolerance(r[6])) << r[1] << " ms decay";
    EXPECT_NEAR(static_cast<double>(s.release), r[7], tolerance(r[7])) << r[3] << " ms release";
  }
}

TEST(KavraEnv, LoopTriggerReleaseAndSustain) {
  constexpr float RATE = 48000.0f;
  env::Env e;
  e.set({1.0f, 10.0f, 0.2f, 5.0f, true}, RATE);
  e.trigger();
  // Looping: attack and decay alternate, never sustaining, a cycle about every 11 ms.
  size_t attacks = 0;
  uint8_t last = e.stage;
  for (int i = 0; i < 48000; ++i) {
    e.next();
    ASSERT_NE(e.stage, env::SUSTAIN);
    ASSERT_LE(e.level, 1.0f);
    if (e.stage == env::ATTACK && last == env::DECAY) ++attacks;
    last = e.stage;
  }
  EXPECT_GT(attacks, 70u);
  EXPECT_LT(attacks, 110u);
  e.release();
  EXPECT_EQ(e.stage, env::RELEASE);
  // A trigger during the release restarts the attack from the level reached.
  for (int i = 0; i < 100; ++i) e.next();
  const float reached = e.level;
  ASSERT_GT(reached, 0.0f);
  e.trigger();
  EXPECT_GT(e.next(), reached);
  // Without the loop the decay settles on the sustain, and a sustain change glides in.
  e.set({1.0f, 10.0f, 0.2f, 5.0f, false}, RATE);
  for (int i = 0; i < 4800; ++i) e.next();
  EXPECT_EQ(e.stage, env::SUSTAIN);
  EXPECT_NEAR(e.level, 0.2f, 0.01f);
  e.set({1.0f, 10.0f, 0.8f, 5.0f, false}, RATE);
  e.next();
  EXPECT_NEAR(e.level, 0.2f + 0.6f * 0.002f, 0.002f);
  // Release of an idle envelope does nothing; a fresh one stays idle.
  env::Env idle;
  idle.release();
  EXPECT_EQ(idle.stage, env::IDLE);
  EXPECT_EQ(idle.next(), 0.0f);
}

TEST(KavraEnv, SetRecomputesOnlyWhenATimeOrTheRateChanges) {
  env::Env e;
  e.set({5.0f, 50.0f, 0.5f, 20.0f, false}, 48000.0f);
  const env::Coefs first = e.coef;
  e.coef.attack = 0.123f;  // marks whether the next set recomputes
  e.set({5.0f, 50.0f, 0.3f, 20.0f, true}, 48000.0f);
  EXPECT_EQ(e.coef.attack, 0.123f);
  EXPECT_EQ(e.sustain, 0.3f);
  EXPECT_TRUE(e.loop);
  e.set({5.0f, 50.0f, 0.3f, 20.0f, true}, 96000.0f);
  EXPECT_NE(e.coef.attack, 0.123f);
  EXPECT_LT(e.coef.attack, first.attack);
}

TEST(KavraLfo, ShapesAtAQuarterAndSyncDivisions) {
  const struct {
    int shape;
    float at_eighth, at_five_eighths;
  } shapes[] = {{mod::TRIANGLE, -0.5f, 0.5f}, {mod::SQUARE, 1, -1},  {mod::SAW_UP, -0.75f, 0.25f},
                {mod::SAW_DOWN, 0.75f, -0.25f}, {mod::SINE, 0.70710678f, -0.70710678f}};
  for (const auto& s : shapes) {
    mod::Lfo lfo;
    EXPECT_NEAR(lfo.next(0.125, s.shape), s.at_eighth, 1e-6) << s.shape;
    EXPECT_NEAR(lfo.next(0.5, s.shape), s.at_five_eighths, 1e-6) << s.shape;
  }
  // Sample and hold changes only at cycle wraps; smooth random glides from the previous random
  // to the newest within each cycle.
  mod::Lfo sh, smooth;
  smooth.seed = 19;
  float held = sh.next(0.3, mod::SAMPLE_HOLD);
  int changes = 0;
  for (int i = 1; i < 1000; ++i) {
    const double before = sh.phase;
    const float v = sh.next(0.01, mod::SAMPLE_HOLD);
    if (v != held) {
      ++changes;
      EXPECT_LT(sh.phase, before);
    }
    held = v;
    const float r = smooth.next(0.01, mod::SMOOTH_RANDOM);
    const float lo = std::min(smooth.previous, smooth.newest), hi = std::max(smooth.previous, smooth.newest);
    EXPECT_GE(r, lo - 1e-6f);
    EXPECT_LE(r, hi + 1e-6f);
  }
  EXPECT_GE(changes, 8);
  // Retrigger restarts the cycle.
  sh.retrigger();
  EXPECT_EQ(sh.phase, 0.0);

  const double beats[] = {16, 8, 4, 2, 1.5, 1, 2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};
  for (int s = 1; s <= 13; ++s) EXPECT_NEAR(mod::lfo_rate(5.5f, s, 120.0), 2.0 / beats[s - 1], 1e-9) << s;
  EXPECT_NEAR(mod::lfo_rate(5.5f, 6, 120.0), 2.0, 1e-12);  // 1/4 at 120 BPM: 2 Hz whatever the rate says
  EXPECT_NEAR(mod::lfo_rate(5.5f, 20, 120.0), 16.0, 1e-12);  // past 1/32 counts as 1/32
  EXPECT_FLOAT_EQ(static_cast<float>(mod::lfo_rate(5.5f, 0, 120.0)), 5.5f);
}

// The generators move once every 32 frames and hold each target 0.3 to 1.5 s.
TEST(KavraDrift, MovesEvery32FramesAndHoldsTargets) {
  constexpr float SR = 48000.0f;
  mod::Drift d;
  std::array<float, 4> last{};
  std::array<float, 4> target{};
  size_t target_changes = 0;
  for (size_t frame = 0; frame < 48000 * 10; ++frame) {
    d.step(SR);
    for (size_t g = 0; g < 4; ++g) {
      if (d.output(g) != last[g]) {
        ASSERT_EQ(frame % 32, 0u) << frame;
      }
      last[g] = d.output(g);
      if (d.gens[g].target != target[g]) {
        ++target_changes;
        target[g] = d.gens[g].target;
      }
      ASSERT_LE(std::abs(d.output(g)), 1.0f);
    }
  }
  // 10 s of four generators holding 0.3 to 1.5 s each: between 4 × 10/1.5 and 4 × 10/0.3 targets.
  EXPECT_GE(target_changes, 24u);
  EXPECT_LE(target_changes, 136u);
  // The first draw of generator 1: target, then the hold from the same seed's next step.
  uint32_t seed = 11;
  const float first = mod::random(seed);
  mod::random(seed);
  mod::Drift fresh;
  fresh.step(SR);
  EXPECT_EQ(fresh.gens[0].target, first);
  const float u = static_cast<float>(seed) * 2.3283064e-10f;
  EXPECT_EQ(fresh.gens[0].hold, static_cast<uint32_t>((0.3f + 1.2f * u) / (32.0f / SR)));
}

TEST(KavraMatrix, RowsAndSums) {
  using plenvor::dsp::ParamMap;
  std::array<float, mod::SOURCE_COUNT> src{};
  src[mod::LFO1] = 1.0f;
  src[mod::VELOCITY] = 1.0f;
  // The default row: lfo1 to pitch at 0.02, on the wheel.
  EXPECT_EQ(mod::collect({}, 0.0f).count, 0u);  // the wheel is down
  const mod::Rows vibrato = mod::collect({{"modwheel", 1.0}}, 0.0f);
  ASSERT_EQ(vibrato.count, 1u);
  EXPECT_NEAR(mod::apply(vibrato, src).pitch, 0.48f, 1e-6);
  src[mod::LFO1] = -1.0f;
  EXPECT_NEAR(mod::apply(vibrato, src).pitch, -0.48f, 1e-6);
  EXPECT_NEAR(mod::apply(mod::collect({{"modwheel", 0.4}}, 0.8f), src).pitch, -0.48f, 1e-6);  // wheel sum capped at 1
  EXPECT_NEAR(mod::apply(mod::collect({{"modwheel", 0.25}}, 0.0f), src).pitch, -0.12f, 1e-6);

  auto amp_rows = [](double a, double b) {
    return mod::collect({{"mod1_src", 7}, {"mod1_dst", 7}, {"mod1_amount", a}, {"mod1_wheel", 0},
                         {"mod2_src", 7}, {"mod2_dst", 7}, {"mod2_amount", b}},
                        0.0f);
  };
  EXPECT_EQ(mod::apply(amp_rows(-1, -1), src).amp, 0.0f);
  EXPECT_NEAR(mod::apply(amp_rows(0.5, 0.5), src).amp, 2.25f, 1e-6);
  EXPECT_EQ(amp_rows(0.5, 0).count, 1u);  // a row with amount 0 does nothing
  EXPECT_EQ(mod::apply(amp_rows(0, 0), src).amp, 1.0f);

  const mod::Rows each = mod::collect({{"mod1_src", 7}, {"mod1_dst", 2}, {"mod1_amount", 0.5}, {"mod1_wheel", 0},
                                       {"mod2_src", 7}, {"mod2_dst", 3}, {"mod2_amount", 0.5},
                                       {"mod3_src", 7}, {"mod3_dst", 4}, {"mod3_amount", 0.5},
                                       {"mod4_src", 7}, {"mod4_dst", 5}, {"mod4_amount", 0.5},
                                       {"mod5_src", 7}, {"mod5_dst", 6}, {"mod5_amount", 0.5},
                                       {"mod6_src", 7}, {"mod6_dst", 8}, {"mod6_amount", -0.5}},
                                      0.0f);
  ASSERT_EQ(each.count, 6u);
  const mod::Sums s = mod::apply(each, src);
  EXPECT_FLOAT_EQ(s.osc2_pitch, 12.0f);
  EXPECT_FLOAT_EQ(s.cutoff, 2.5f);
  EXPECT_FLOAT_EQ(s.resonance, 0.5f);
  EXPECT_FLOAT_EQ(s.wave, 0.5f);
  EXPECT_FLOAT_EQ(s.pwm, 0.225f);
  EXPECT_FLOAT_EQ(s.drive, -0.5f);
  EXPECT_EQ(s.pitch, 0.0f);
  EXPECT_EQ(s.amp, 1.0f);
  // Rounded and clamped choices; a destination past the list does nothing.
  EXPECT_EQ(mod::collect({{"mod1_src", 6.6}, {"mod1_dst", 9}, {"mod1_wheel", 0}, {"mod1_amount", 1}}, 0).rows[0].src, 7u);
  EXPECT_EQ(mod::apply(mod::collect({{"mod1_dst", 12}, {"mod1_wheel", 0}}, 0), src).pitch, 0.0f);
}

TEST(KavraHalfBand, CoefficientsAndResponse) {
  const auto rows = golden_rows("kavra_half_band.csv");
  ASSERT_EQ(rows.size(), 19u);
  fx::HalfBand hb;
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(hb.coefs()[i], rows[i][1], 2e-8 + 1e-6 * std::abs(rows[i][1])) << i;
  // Recover the full-rate impulse response: an impulse as the newer sample of a pair gives the
  // even taps, as the older one the odd taps.
  std::vector<double> taps(65, 0.0);
  for (int older = 0; older < 2; ++older) {
    fx::HalfBand f;
    for (int m = 0; m < 40; ++m) {
      const float y = m == 0 ? f.process(older ? 1.0f : 0.0f, older ? 0.0f : 1.0f) : f.process(0.0f, 0.0f);
      const int lag = 2 * m + older;  // samples since the impulse at the pair's newer sample
      if (lag < 65) taps[static_cast<size_t>(lag)] = y;
    }
  }
  double dc = 0.0;
  for (double t : taps) dc += t;
  EXPECT_NEAR(dc, rows[16][1], 2e-7);
  EXPECT_NEAR(dc, 0.9999956, 1e-7);
  auto gain_db = [&](double f) {
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < taps.size(); ++n) {
      re += taps[n] * std::cos(2.0 * M_PI * f * n);
      im -= taps[n] * std::sin(2.0 * M_PI * f * n);
    }
    return 10.0 * std::log10(re * re + im * im);
  };
  EXPECT_NEAR(gain_db(0.25), rows[17][1], 0.001);
  EXPECT_NEAR(gain_db(0.25), -6.02, 0.005);
  double stop = -300.0;
  for (double f = 0.3; f <= 0.5; f += 0.5 / 65536.0) stop = std::max(stop, gain_db(f));
  EXPECT_NEAR(stop, rows[18][1], 0.2);  // the design's own stop band: about -88.5 dB
  // A constant settles to the DC gain.
  fx::HalfBand c;
  float y = 0.0f;
  for (int i = 0; i < 100; ++i) y = c.process(1.0f, 1.0f);
  EXPECT_NEAR(y, 0.9999956f, 2e-7);
  EXPECT_EQ(fx::bessel_i0(0.0), 1.0);
}

// 4x to 2x to 1x: an impulse at the newest sub-sample of frame j comes out at frame j + 24.
TEST(KavraHalfBand, TwoStagesDelay24Frames) {
  fx::HalfBand first, second;
  std::vector<float> out;
  constexpr size_t AT = 5;
  for (size_t frame = 0; frame < 64; ++frame) {
    float sub[4] = {0, 0, 0, 0};
    if (frame == AT) sub[3] = 1.0f;
    const float a = first.process(sub[0], sub[1]);
    const float b = first.process(sub[2], sub[3]);
    out.push_back(second.process(a, b));
  }
  const auto peak = std::max_element(out.begin(), out.end()) - out.begin();
  EXPECT_EQ(static_cast<size_t>(peak), AT + 24);
  EXPECT_FLOAT_EQ(out[AT + 24], 0.25f);
}

// A run of pairs gives what the same pairs give one by one, across partial groups of eight and
// runs longer than one pass.
TEST(KavraHalfBand, RunsEqualPairByPair) {
  for (const size_t pairs : {1u, 7u, 8u, 64u, 129u, 300u}) {
    fx::HalfBand whole, single;
    std::vector<float> in(2 * pairs * 3), out(pairs);
    for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.37f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 13);
    for (size_t r = 0; r < 3; ++r) {
      whole.run(in.data() + 2 * pairs * r, out.data(), pairs);
      for (size_t p = 0; p < pairs; ++p) {
        const float* x = in.data() + 2 * (pairs * r + p);
        ASSERT_EQ(out[p], single.process(x[0], x[1])) << pairs << " pairs, run " << r << ", pair " << p;
      }
    }
  }
}

TEST(KavraTapeDelay, TargetTimes) {
  const struct {
    int sync;
    float ms;
    double bpm;
    float rate, frames;
  } cases[] = {{9, 350, 120, 48000, 12000},  {1, 350, 30, 48000, 96000},   {0, 350, 120, 48000, 16800},
               {6, 10, 90, 44100, 29400},    {13, 10, 120, 96000, 6000},    {20, 10, 120, 96000, 6000},
               {3, 10, 0, 48000, 96000},     {7, 10, 120, 48000, 16000}};
  for (const auto& c : cases)
    EXPECT_NEAR(fx::delay_target_frames(c.sync, c.ms, c.bpm, c.rate), c.frames, 0.01) << c.sync << " " << c.bpm;
  EXPECT_NEAR(fx::tone_coef(3500, 48000), 1.0 - std::exp(-2.0 * M_PI * 3500 / 48000), 1e-7);
}

struct Echo {
  std::vector<float> left, right;
};

Echo echo(fx::TapeDelay& d, size_t frames, float target, float feedback, size_t impulse_at = 0) {
  Echo e;
  for (size_t i = 0; i < frames; ++i) {
    const auto [l, r] = d.step(i == impulse_at ? 1.0f : 0.0f, target, feedback, 1.0f, fx::tone_coef(3500, 48000));
    e.left.push_back(l);
    e.right.push_back(r);
  }
  return e;
}

size_t peak_at(const std::vector<float>& x, size_t from) {
  return static_cast<size_t>(std::max_element(x.begin() + static_cast<long>(from), x.end(),
                                              [](float a, float b) { return std::abs(a) < std::abs(b); }) -
                             x.begin());
}

TEST(KavraTapeDelay, EchoTimesWowAndOneEchoWithoutFeedback) {
  constexpr double WOW_STEP = 0.55 / 48000.0;  // wow cycles per frame
  fx::TapeDelay d;
  d.prepare(48000.0f);
  EXPECT_EQ(d.length(), 105608u);
  // Read where the wow crosses zero (half its cycle in), the echoes come at the set times.
  const auto half = static_cast<size_t>(0.5 / WOW_STEP);
  const size_t at = half - 4800;
  const Echo e = echo(d, half + 400, 4800.0f, 0.0f, at);
  EXPECT_NEAR(static_cast<double>(peak_at(e.left, at + 1)), at + 4800.0, 1.0);
  EXPECT_NEAR(static_cast<double>(peak_at(e.right, at + 1)), at + 4891.0, 1.0);  // 1.2% longer plus 0.7 ms
  // Exactly one echo per channel: nothing after it, and nothing before the input.
  float outside = 0.0f;
  for (size_t i = 0; i < e.left.size(); ++i)
    if (i < at || i > at + 4900) outside = std::max({outside, std::abs(e.left[i]), std::abs(e.right[i])});
  EXPECT_EQ(outside, 0.0f);

  // A quarter of the wow's cycle in, the echo arrives 0.9 ms (43.2 frames) late.
  fx::TapeDelay w;
  w.prepare(48000.0f);
  const auto quarter = static_cast<size_t>(0.25 / WOW_STEP);
  const size_t from = quarter - 4800 - 43;
  const Echo late = echo(w, quarter + 200, 4800.0f, 0.0f, from);
  EXPECT_NEAR(static_cast<double>(peak_at(late.left, from + 1) - from), 4800.0 + 43.2, 1.0);

  // A new time glides with a 125 ms time constant; the first use jumps straight to its time.
  fx::TapeDelay g;
  g.prepare(48000.0f);
  (void)echo(g, 1, 4800.0f, 0.0f);
  EXPECT_EQ(g.time(), 4800.0f);
  (void)echo(g, 6000, 9600.0f, 0.0f);
  EXPECT_NEAR(g.time(), 4800.0 + 4800.0 * (1.0 - std::exp(-1.0)), 5.0);
  const double wow_before = g.wow_phase();
  g.reset();
  EXPECT_EQ(g.time(), 0.0f);
  EXPECT_EQ(g.wow_phase(), wow_before);  // the wow runs on
}

// With feedback the repeats follow one another a tape length apart, each weaker.
TEST(KavraTapeDelay, RepeatsFollowAndFade) {
  fx::TapeDelay d;
  d.prepare(48000.0f);
  const Echo e = echo(d, 48000, 4800.0f, 0.9f);
  auto energy = [&](size_t from) {
    double s = 0.0;
    for (size_t i = from; i < from + 2000; ++i) s += static_cast<double>(e.left[i]) * e.left[i];
    return s;
  };
  EXPECT_GT(energy(9500), 0.0);
  EXPECT_LT(energy(9500), energy(4700));
  EXPECT_NEAR(static_cast<double>(peak_at(e.left, 9000)), 9600.0, 60.0);  // wow moves it a little
}

TEST(KavraSpring, SizesRingingAndDecay) {
  const struct {
    float rate;
    std::array<size_t, 6> allpasses;
    size_t a, b;
  } cases[] = {{48000, {148, 225, 302, 427, 542, 667}, 1790, 2107},
               {44100, {136, 207, 277, 392, 498, 612}, 1644, 1935},
               {192000, {595, 902, 1209, 1708, 2169, 2668}, 7161, 8428},
               {500, {2, 2, 3, 4, 5, 6}, 18, 21},
               {10, {2, 2, 2, 2, 2, 2}, 2, 2}};
  for (const auto& c : cases) {
    fx::Spring s;
    s.prepare(c.rate);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.allpasses()[i].buf.size(), c.allpasses[i]) << c.rate << " " << i;
    EXPECT_EQ(s.line_a().buf.size(), c.a) << c.rate;
    EXPECT_EQ(s.line_b().buf.size(), c.b) << c.rate;
    float l = 1.0f, r = 1.0f;
    for (int i = 0; i < 100; ++i) s.step(l, r, 1.0f, 0.5f, 1.0f);  // runs at any rate
    EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
  }
  // Decay 0 still rings briefly; decay 1 rings far longer; both die away.
  auto tail = [](float decay) {
    fx::Spring s;
    s.prepare(48000.0f);
    std::vector<double> windows(20, 0.0);  // energy per 0.25 s
    for (size_t i = 0; i < 240000; ++i) {
      const float dry = i == 0 ? 1.0f : 0.0f;
      float l = dry, r = dry;
      s.step(l, r, decay, 0.5f, 1.0f);
      windows[i / 12000] += static_cast<double>(l - dry) * (l - dry) + static_cast<double>(r - dry) * (r - dry);
    }
    return windows;
  };
  const auto short_tail = tail(0.0f), long_tail = tail(1.0f);
  EXPECT_GT(short_tail[0], 0.0);
  EXPECT_LT(short_tail[3], short_tail[0] * 1e-6);
  EXPECT_GT(long_tail[2], long_tail[0] * 1e-3);
  EXPECT_LT(long_tail[19], long_tail[2]);
  // Unprepared, the step leaves the frame alone.
  fx::Spring none;
  float l = 0.3f, r = -0.2f;
  none.step(l, r, 0.5f, 0.5f, 1.0f);
  EXPECT_EQ(l, 0.3f);
  EXPECT_EQ(r, -0.2f);
}

// The per-sample steps allocate nothing.
TEST(KavraParts, StepsAllocateNothing) {
  fx::TapeDelay d;
  d.prepare(48000.0f);
  fx::Spring s;
  s.prepare(48000.0f);
  fx::HalfBand hb;
  ladder::Ladder l;
  env::Env e;
  mod::Lfo lfo;
  mod::Drift drift;
  osc::Osc o;
  plenvor::test::NoAllocScope guard;
  e.set({1, 100, 0.5f, 100, true}, 192000.0f);
  e.trigger();
  float acc = 0.0f;
  for (int i = 0; i < 4800; ++i) {
    const float x = o.value(osc::shape_of(2, 0.5f, 0.0f), 0.01f);
    o.advance(0.01f);
    acc += l.tick(x * e.next(), 2000.0f, 192000.0f, 2.0f, 0.0f)[3];
    auto [a, b] = d.step(hb.process(x, x), 4800.0f, 0.5f, 0.3f, 0.3f);
    s.step(a, b, 0.5f, 0.5f, 0.2f);
    acc += a + b + lfo.next(0.0001, mod::SMOOTH_RANDOM);
    drift.step(48000.0f);
  }
  d.reset();
  s.reset();
  hb.reset();
  EXPECT_EQ(guard.counts(), plenvor::test::AllocCounts{});
  EXPECT_TRUE(std::isfinite(acc));
}

}  // namespace
