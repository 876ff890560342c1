// The wavetable synthesizer's sound: the voice filter measured against its response formula and
// against scipy's bilinear designs, the oscillator's band limits, frame morph and unison panning,
// and the output stages (soft clip, mono below).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "dsp/ulvo/filter.h"
#include "dsp/ulvo/osc.h"
#include "dsp/ulvo/synth.h"
#include "dsp/ulvo/tables.h"
#include "support/fft_power.h"
#include "support/golden.h"

namespace {

using namespace plenvor::dsp::ulvo;

constexpr float RATE = 48000.0f;
constexpr double PI = 3.14159265358979323846;

// The small-signal response of a filter setting in dB at f: the DFT at f of its impulse response.
struct Measured {
  std::vector<float> h;
  double db(double f) const {
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
      sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * PI * f * n / RATE);
    return 20.0 * std::log10(std::abs(sum) / 1e-3);
  }
};

Measured impulse_response(const filter::Settings& s, size_t length = 16384) {
  filter::Filter f;
  f.prepare(RATE);
  std::vector<float> l(length, 0.0f), r(length, 0.0f);
  l[0] = r[0] = 1e-3f;  // small enough that the ladder's saturator stays linear
  for (size_t at = 0; at < length; at += 64) f.process(s, l.data() + at, r.data() + at, 64);
  return {l};
}

TEST(UlvoFilter, MeasuredSweepMatchesResponseForEveryType) {
  const float freqs[] = {60, 200, 500, 900, 1000, 1100, 2000, 3000, 5000, 9000, 16000};
  for (uint64_t type = 0; type < filter::TYPE_COUNT; ++type) {
    for (float res : {0.0f, 0.5f}) {
      filter::Settings s{type, 1000.0f, res, 0.0f, 0.3f, 1.0f};
      const Measured m = impulse_response(s);
      for (float f : freqs) {
        const double want = filter::response_db(s, RATE, f);
        if (want < -60.0) continue;  // below the float floor of the measurement
        EXPECT_NEAR(m.db(f), want, 0.5) << "type " << type << " res " << res << " at " << f << " Hz";
      }
    }
  }
}

TEST(UlvoFilter, MatchesScipyBilinearDesigns) {
  const auto rows = plenvor::test::golden_rows("ulvo_filter_response.csv");
  ASSERT_GT(rows.size(), 300u);
  Measured m;
  filter::Settings last{99};
  for (const auto& row : rows) {
    filter::Settings s{static_cast<uint64_t>(row[0]),
                       static_cast<float>(row[1]),
                       static_cast<float>(row[2]),
                       0.0f,
                       0.0f,
                       1.0f};
    if (s.type != last.type || s.cutoff != last.cutoff || s.resonance != last.resonance)
      m = impulse_response(s);
    last = s;
    const auto f = static_cast<float>(row[3]);
    const double want = row[4];
    if (want < -60.0) continue;
    EXPECT_NEAR(filter::response_db(s, RATE, f), want, 0.05)
        << row[0] << " " << row[1] << " " << row[2] << " " << f;
    EXPECT_NEAR(m.db(f), want, 0.5) << row[0] << " " << row[1] << " " << row[2] << " " << f;
  }
}

TEST(UlvoFilter, CornerSettings) {
  const filter::Settings lp{filter::LP12, 1000.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_NEAR(filter::response_db(lp, RATE, 1000.0f), -3.01, 0.01);
  filter::Settings dry = lp;
  dry.mix = 0.0f;
  for (float f : {50.0f, 1000.0f, 15000.0f}) EXPECT_NEAR(filter::response_db(dry, RATE, f), 0.0, 1e-6);
  // A cutoff of 30 kHz at 48 kHz is held at 0.46 x 48000 = 22080 Hz.
  filter::Settings high = lp;
  high.cutoff = 30000.0f;
  EXPECT_NEAR(filter::response_db(high, RATE, 22080.0f), -3.01, 0.05);
  filter::Settings held = high;
  held.cutoff = 22080.0f;
  EXPECT_FLOAT_EQ(filter::response_db(high, RATE, 10000.0f), filter::response_db(held, RATE, 10000.0f));
  // Formant morph 0.5 sits on vowel i: the same response as its fixed formants at morph 0.5 exactly.
  filter::Settings vowel{filter::FORMANT, 1000.0f, 0.7f, 0.0f, 0.5f, 1.0f};
  const float peak_i = filter::response_db(vowel, RATE, 270.0f);
  vowel.morph = 0.45f;
  EXPECT_GT(peak_i, filter::response_db(vowel, RATE, 270.0f) - 0.01f);
}

TEST(UlvoFilter, CombDelaysByThePeriodOfItsPitch) {
  filter::Settings s{filter::COMB, 100.0f, 0.5f, 0.0f, 0.0f, 1.0f};
  const Measured m = impulse_response(s, 2048);
  std::vector<float> tail(m.h.begin() + 1, m.h.end());
  const auto echo = std::max_element(tail.begin(), tail.end(),
                                     [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_EQ(echo - tail.begin() + 1, 480);
  // At 40 Hz the delay is held at L/2 - 2 = 1022 samples (L = 2048 at 48 kHz).
  filter::Filter f;
  f.prepare(RATE);
  EXPECT_EQ(f.comb_length(), 2048u);
  s.cutoff = 40.0f;
  const Measured low = impulse_response(s, 4096);
  std::vector<float> rest(low.h.begin() + 1, low.h.end());
  const auto at = std::max_element(rest.begin(), rest.end(),
                                   [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_EQ(at - rest.begin() + 1, 1022);
}

TEST(UlvoFilter, UnpreparedFilterPassesItsInput) {
  for (uint64_t type : {filter::COMB, filter::LP24, filter::FORMANT}) {
    filter::Filter f;
    std::vector<float> l = {0.5f, -0.25f, 1.0f}, r = l;
    f.process({type, 100.0f, 1.0f, 1.0f, 1.0f, 1.0f}, l.data(), r.data(), l.size());
    EXPECT_EQ(l, (std::vector<float>{0.5f, -0.25f, 1.0f}));
    EXPECT_EQ(r, l);
  }
}

TEST(UlvoFilter, SettingChangeGlidesAcrossTheBlock) {
  // A mix step from 0 to 1 on a high-pass at its highest cutoff fed DC (its own output is near
  // 0 after a sample or two) moves the output linearly over the block.
  filter::Filter f;
  f.prepare(RATE);
  std::vector<float> l(64, 1.0f), r(64, 1.0f);
  filter::Settings s{filter::HP12, 20000.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  f.process(s, l.data(), r.data(), 64);
  EXPECT_EQ(l[63], 1.0f);
  std::vector<float> a(64, 1.0f), b(64, 1.0f);
  s.mix = 1.0f;
  f.process(s, a.data(), b.data(), 64);
  // Output = 1 + w (y - 1) with w = (i + 1) / 64 and y near 0.
  for (size_t i : {15u, 31u, 63u}) EXPECT_NEAR(a[i], 1.0f - static_cast<float>(i + 1) / 64.0f, 0.02f) << i;
}

// --- Oscillator ---------------------------------------------------------------------------

// A table of `frames` frames whose every level holds `value(frame, sample)`.
tables::Table made_table(uint32_t frames, float (*value)(uint32_t, size_t)) {
  tables::Table t;
  t.frames = frames;
  t.data.resize(static_cast<size_t>(frames) * tables::LEVELS * tables::POINTS);
  for (size_t level = 0; level < tables::LEVELS; ++level)
    for (uint32_t f = 0; f < frames; ++f)
      for (size_t n = 0; n < tables::POINTS; ++n)
        t.data[(level * frames + f) * tables::POINTS + n] = value(f, n % tables::CYCLE);
  return t;
}

struct Rendered {
  std::vector<float> left, right;
};

Rendered play_osc(osc::State& st, const osc::Settings& s, size_t frames, float rate = RATE) {
  Rendered out{std::vector<float>(frames), std::vector<float>(frames)};
  for (size_t at = 0; at < frames; at += 64) {
    osc::Buses b{};
    const size_t n = std::min<size_t>(64, frames - at);
    osc::render(st, s, nullptr, rate, b, n);
    std::copy_n(b.l[0], n, out.left.begin() + static_cast<long>(at));
    std::copy_n(b.r[0], n, out.right.begin() + static_cast<long>(at));
  }
  return out;
}

// Power of harmonic k of one stored cycle (exactly periodic, so a plain DFT separates them).
double harmonic_power(std::span<const float> cycle, size_t k) {
  std::complex<double> sum = 0.0;
  for (size_t n = 0; n < tables::CYCLE; ++n)
    sum += static_cast<double>(cycle[n]) *
           std::polar(1.0, -2.0 * PI * static_cast<double>((k * n) % tables::CYCLE) / 2048.0);
  return std::norm(sum);
}

TEST(UlvoOscillator, SawIsBandLimitedAcrossTheKeyboard) {
  const auto saw = tables::get(1);  // factory table 1, "Saw"
  ASSERT_TRUE(saw);
  // A sweep in octave steps, C1 to C8: the energy between the harmonics summed over the sweep,
  // ours against the same phase steps reading level 0 (every harmonic) alone.
  double ours = 0.0, plain = 0.0;
  for (int note = 24; note <= 108; note += 12) {
    const float f = 440.0f * std::exp2((static_cast<float>(note) - 69.0f) / 12.0f);
    osc::State st;
    osc::Settings s;
    s.table = saw.get();
    s.freq = f;
    s.level = 1.0f;
    const Rendered band = play_osc(st, s, 16384);
    std::vector<float> naive(16384);
    const float* cycle = saw->cycle(0, 0).data();
    const auto inc = static_cast<uint32_t>(static_cast<double>(std::min(f / RATE, 0.49f)) * 4294967296.0);
    uint32_t ph = 0;
    for (float& v : naive) {
      v = osc::read(cycle, ph);
      ph += inc;
    }
    const double a = plenvor::test::alias_ratio_db(plenvor::test::spectrum(band.left, 16384, RATE), f);
    const double b = plenvor::test::alias_ratio_db(plenvor::test::spectrum(naive, 16384, RATE), f);
    ours += std::pow(10.0, a / 10.0);
    plain += std::pow(10.0, b / 10.0);
  }
  EXPECT_LT(10.0 * std::log10(ours), 10.0 * std::log10(plain) - 40.0);
}

TEST(UlvoOscillator, LevelAtItsSwitchHoldsNothingAboveNyquist) {
  const auto saw = tables::get(1);
  for (size_t level = 1; level < tables::LEVELS; ++level) {
    // The highest increment that still plays this level.
    const float inc = std::exp2(static_cast<float>(level) / 2.0f) / 2046.0f * 0.9999f;
    if (inc > 0.49f) break;
    ASSERT_EQ(osc::level_of(1.0f, inc), level);
    const auto cyc = saw->cycle(level, 0);
    // Harmonic k plays at k x inc cycles per sample; those past 0.5 must hold nothing.
    const double fundamental = harmonic_power(cyc, 1);
    for (auto k = static_cast<size_t>(std::floor(0.5 / inc)) + 1; k < 1024; k += 1 + k / 64)
      ASSERT_LT(harmonic_power(cyc, k), fundamental * 1e-10) << "level " << level << " harmonic " << k;
  }
}

TEST(UlvoOscillator, PositionOneReadsTheLastFrameExactly) {
  const tables::Table t = made_table(4, [](uint32_t f, size_t n) {
    return static_cast<float>(f + 1) *
           std::sin(2.0f * static_cast<float>(PI) * static_cast<float>(n) / 2048.0f);
  });
  osc::State st;
  osc::Settings s;
  s.table = &t;
  s.freq = 187.5f;  // 2^32 / 256 per sample: every read lands on a stored sample
  s.position = 1.0f;
  s.level = 1.0f;
  const Rendered out = play_osc(st, s, 256);
  for (size_t i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(out.left[i], t.cycle(0, 3)[i * 8]) << i;
}

TEST(UlvoOscillator, UnisonGainsAndPanning) {
  // Constant table 1: each copy adds its left and right gain.
  const tables::Table ones = made_table(1, [](uint32_t, size_t) { return 1.0f; });
  osc::State st;
  osc::Settings s;
  s.table = &ones;
  s.level = 1.0f;  // the output stage at pan 0 multiplies by the level
  s.unison = 2;
  s.width = 0.0f;
  s.blend = 0.7f;
  const Rendered two = play_osc(st, s, 64);
  EXPECT_NEAR(two.left[10], 2.0f * std::sqrt(0.5f), 1e-5f);  // two centred copies of sqrt(1/2)
  EXPECT_NEAR(two.right[10], 2.0f * std::sqrt(0.5f), 1e-5f);
  s.unison = 1;
  s.blend = 0.0f;
  osc::State one_state;
  EXPECT_NEAR(play_osc(one_state, s, 64).left[5], 1.0f, 1e-6f);  // unison 1, blend 0: full level

  // Width 2: a table that is 1 only near phase 0, with frequency 0 so every copy stays at its
  // start phase; copy u alone sits at phase 0 and must land fully on one side.
  const tables::Table spike = made_table(1, [](uint32_t, size_t n) { return n < 4 ? 1.0f : 0.0f; });
  for (uint32_t U : {3u, 4u}) {
    for (uint32_t u = 0; u < U; ++u) {
      osc::State w;
      w.phase.fill(0x80000000u);
      w.phase[u] = 0;
      osc::Settings ws;
      ws.table = &spike;
      ws.freq = 0.0f;
      ws.level = 1.0f;
      ws.unison = U;
      ws.width = 2.0f;
      ws.blend = 0.5f;
      const Rendered r = play_osc(w, ws, 64);
      EXPECT_NEAR(std::min(r.left[3], r.right[3]), 0.0f, 1e-6f) << U << " copy " << u;
      EXPECT_GT(std::max(r.left[3], r.right[3]), 0.1f) << U << " copy " << u;
    }
  }
}

TEST(UlvoOscillator, QuantizeAtFullAmountReadsTwoSteps) {
  const tables::Table ramp =
      made_table(1, [](uint32_t, size_t n) { return static_cast<float>(n) / 2048.0f; });
  osc::State st;
  osc::Settings s;
  s.table = &ramp;
  s.freq = 750.0f;  // 64 frames a cycle
  s.level = 1.0f;
  s.warp = osc::QUANTIZE;
  s.amount = 1.0f;
  const Rendered out = play_osc(st, s, 64);
  for (size_t i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(out.left[i], i < 32 ? 0.0f : 0.5f) << i;
}

// --- Output stages ------------------------------------------------------------------------

TEST(UlvoOutput, SoftClip) {
  EXPECT_FLOAT_EQ(synth::soft_clip(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(synth::soft_clip(-2.0f), -1.0f);
  EXPECT_FLOAT_EQ(synth::soft_clip(0.708f), 0.708f);
  EXPECT_FLOAT_EQ(synth::soft_clip(-0.3f), -0.3f);
  // Rising until it reaches full scale at 0.708 + 3 x 0.292, then held there.
  for (float x = 0.71f; x < 4.0f; x += 0.01f) {
    EXPECT_LE(synth::soft_clip(x), 1.0f);
    if (x < 1.58f) {
      EXPECT_GT(synth::soft_clip(x), synth::soft_clip(x - 0.01f)) << x;
    }
    else
      EXPECT_EQ(synth::soft_clip(x), 1.0f) << x;
  }
}

TEST(UlvoOutput, MonoBelowFoldsTheLowEndToTheMiddle) {
  synth::MonoBelow m;
  m.set(150.0f, RATE);
  const size_t N = 48000;
  std::vector<float> l(N), r(N, 0.0f);
  for (size_t i = 0; i < N; ++i)
    l[i] = std::sin(2.0f * static_cast<float>(PI) * 50.0f * static_cast<float>(i) / RATE);
  m.process(l.data(), r.data(), N);
  double el = 0, er = 0;
  for (size_t i = N / 2; i < N; ++i) {
    el += l[i] * l[i];
    er += r[i] * r[i];
  }
  // Half in each channel: both near amplitude 0.5 (the side keeps |H(50 Hz)|^2 of 0.012).
  EXPECT_NEAR(std::sqrt(2.0 * el / (N / 2)), 0.5, 0.06);
  EXPECT_NEAR(std::sqrt(2.0 * er / (N / 2)), 0.5, 0.06);
  // Identical channels pass unchanged.
  synth::MonoBelow same;
  same.set(150.0f, RATE);
  std::vector<float> a = {0.3f, -0.2f, 0.9f}, b = a;
  same.process(a.data(), b.data(), a.size());
  EXPECT_EQ(a, (std::vector<float>{0.3f, -0.2f, 0.9f}));
  EXPECT_EQ(b, a);
}

}  // namespace
