// The rack's space units: the delay's timing, ducking and clamps, the hall and the shimmer decaying
// as set (Schroeder backward integration in the oracle's octave bands), the shimmer's freeze and halo.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "dsp/space/reverb_display.h"
#include "dsp/space/reverb_params.h"
#include "dsp/ulvo/fx/delay.h"
#include "dsp/ulvo/fx/hall.h"
#include "dsp/ulvo/fx/shimmer.h"
#include "dsp/ulvo/synth.h"
#include "support/decay.h"
#include "support/fft_power.h"
#include "support/rack_unit.h"
#include "support/signal.h"

namespace {

using namespace plenvor::dsp::ulvo::fx;
using namespace plenvor::test;
using plenvor::dsp::ParamMap;

constexpr float SR = 48000.0f;

// Rows: time_ms, sync, feedback, ping_pong, low_cut, high_cut, mix, diffusion, duck.
std::vector<float> delay_rows(float time_ms, float sync, float duck = 0.0f) {
  return {time_ms, sync, 0.0f, 0.0f, 20.0f, 20000.0f, 1.0f, 0.0f, duck};
}

// Rows: decay_s, size, damping, amount, pitch, mod, freeze, predelay_ms, low_cut, mix.
std::vector<float> shimmer_rows(float decay_s, float amount, float pitch, float freeze) {
  return {decay_s, 0.8f, 0.0f, amount, pitch, 0.0f, freeze, 0.0f, 20.0f, 1.0f};
}

size_t first_above(const std::vector<float>& x, float level) {
  for (size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > level) return i;
  return x.size();
}

double power_db(double power) { return 10.0 * std::log10(power + 1e-30); }

double rms(std::span<const float> x) {
  double e = 0.0;
  for (float v : x) e += double(v) * v;
  return std::sqrt(e / double(x.size()));
}

// An impulse through the delay fully wet: the first echo's frame, for sync rows against a tempo,
// the tempo floor and the line's end.
TEST(RackDelay, EchoFallsAtTheSyncedOrClampedTime) {
  struct Case {
    float time_ms, sync;
    double bpm;
    size_t want;
  };
  const Case cases[] = {
      {350.0f, 0.0f, 120.0, 16800},   // free time
      {350.0f, 7.0f, 120.0, 24000},   // 1/4 at 120 BPM: 0.5 s
      {350.0f, 7.0f, 10.0, 144000},   // below 20 BPM the tempo counts as 20: 3 s
      {350.0f, 1.0f, 20.0, 262140},   // 16 beats at 20 BPM is 48 s: held to the line's end
  };
  for (const Case& c : cases) {
    Delay d = prepared_unit<Delay>(SR);
    Stereo s = stereo(std::vector<float>(c.want + 100));
    s.left[0] = s.right[0] = 1.0f;
    UnitRun run{delay_rows(c.time_ms, c.sync)};
    run.ctx.bpm = c.bpm;
    run_unit(d, s, run);
    EXPECT_EQ(first_above(s.left, 0.5f), c.want) << "sync " << c.sync << " at " << c.bpm << " BPM";
  }
}

// A loud input (envelope at least 1/6) with duck 1 silences the repeats; they come back with the
// 250 ms release once the input stops.
TEST(RackDelay, DuckSilencesRepeatsUnderALoudInput) {
  Delay d = prepared_unit<Delay>(SR);
  const size_t loud = size_t(2 * SR);
  Stereo s = stereo(steady(loud + size_t(SR), 0.5f));
  std::fill(s.left.begin() + loud, s.left.end(), 0.0f);
  std::fill(s.right.begin() + loud, s.right.end(), 0.0f);
  run_unit(d, s, {delay_rows(500.0f, 0.0f, 1.0f)});
  // Fully wet: while the input plays the output is its echo, ducked away.
  EXPECT_LT(rms(std::span(s.left).subspan(size_t(SR), size_t(SR))), 1e-4);
  // 400 ms after the input stops the envelope is down to 0.1: the echo plays at 40 % (0.2).
  EXPECT_NEAR(rms(std::span(s.left).subspan(loud + size_t(0.4 * SR), 480)), 0.2, 0.03);
}

// Decay times by Schroeder backward integration in two octave bands: the shimmer (damping 0,
// amount 0) within 10 % of decay_s.
TEST(RackShimmer, DecayMatchesDecaySecondsInTwoBands) {
  for (float decay : {2.0f, 6.0f}) {
    Shimmer sh = prepared_unit<Shimmer>(SR);
    Stereo s = stereo(std::vector<float>(size_t((0.6 * decay + 0.5) * SR)));
    s.left[0] = s.right[0] = 1.0f;
    run_unit(sh, s, {shimmer_rows(decay, 0.0f, 0.0f, 0.0f)});
    for (double band : {250.0, 1000.0}) {
      const double got = schroeder_rt60(octave_band(s.left, band), SR);
      EXPECT_NEAR(got, decay, 0.1 * decay) << "decay " << decay << " s, band " << band;
    }
  }
}

// The hall decays as the reverb it wraps says it does, with the reverb's own algorithm and decay.
TEST(RackHall, DecayMatchesTheReverbsRt60InTwoBands) {
  using namespace plenvor::dsp::space;
  for (float size : {0.3f, 0.9f}) {
    Hall h = prepared_unit<Hall>(SR);
    // Rows: size, damping, predelay_ms, low_cut, width, mix.
    const std::vector<float> rows = {size, 0.4f, 0.0f, 20.0f, 1.0f, 1.0f};
    h.configure(rows);
    ParamMap told = h.handed_on();
    told.emplace("algo", REVERB_PARAMS[REVERB_ALGO].def);
    const double longest = std::max(rt60(told, SR, 250.0f), rt60(told, SR, 1000.0f));
    Stereo s = stereo(std::vector<float>(size_t((0.6 * longest + 0.4) * SR)));
    s.left[0] = s.right[0] = 1.0f;
    run_unit(h, s, {rows});
    for (double band : {250.0, 1000.0}) {
      const double want = rt60(told, SR, float(band));
      EXPECT_NEAR(schroeder_rt60(octave_band(s.left, band), SR), want, 0.1 * want) << "size " << size << ", band " << band;
    }
  }
}

// A pad's tail, frozen: over the next 10 s of silence its level stays within 1 dB, and the meter
// reports the freeze.
TEST(RackShimmer, FreezeHoldsTheTailFlatForTenSeconds) {
  Shimmer sh = prepared_unit<Shimmer>(SR);
  const size_t feed = size_t(2 * SR);
  Stereo pad = stereo(mix(mix(sine(220, SR, feed, 0.2), sine(277.2, SR, feed, 0.2)), sine(330, SR, feed, 0.2)));
  run_unit(sh, pad, {shimmer_rows(6.0f, 0.0f, 0.0f, 0.0f)});
  Stereo tail = stereo(std::vector<float>(size_t(10.5 * SR)));
  UnitRun frozen{shimmer_rows(6.0f, 0.0f, 0.0f, 1.0f)};
  frozen.rows[5] = 0.3f;  // with the tail's slow movement on, as by default
  run_unit(sh, tail, frozen);
  std::vector<double> levels;
  for (size_t second = 0; second < 10; ++second)
    levels.push_back(to_db(rms(std::span(tail.left).subspan(size_t((0.5 + second) * SR), size_t(SR)))));
  const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_GT(levels.front(), -40.0);
  EXPECT_LT(*hi - *lo, 1.0) << "from " << levels.front() << " dB to " << levels.back() << " dB";
  std::array<float, 8> meters{};
  sh.meters(meters);
  EXPECT_EQ(meters[1], 1.0f);
  EXPECT_TRUE(sh.frozen());
}

// The halo: with the tail fed back pitch-shifted, pitch index 1 builds a fifth above the played
// note (660 Hz over 440 Hz), index 0 an octave (880 Hz).
TEST(RackShimmer, PitchIndexOnePutsTheHaloAFifthUp) {
  auto halo_db = [](float pitch) {
    Shimmer sh = prepared_unit<Shimmer>(SR);
    Stereo s = stereo(sine(440, SR, size_t(3 * SR), 0.3));
    UnitRun run{shimmer_rows(6.0f, 1.0f, pitch, 0.0f)};
    run_unit(sh, s, run);
    const Spectrum sp = spectrum(std::span(s.left).subspan(size_t(SR)), 65536, SR);
    return std::pair{power_db(sp.band_power(650, 670)), power_db(sp.band_power(870, 890))};
  };
  const auto [fifth_1, octave_1] = halo_db(1.0f);
  const auto [fifth_0, octave_0] = halo_db(0.0f);
  EXPECT_GT(fifth_1 - octave_1, 10.0);
  EXPECT_GT(octave_0 - fifth_0, 10.0);
}

// The synthesizer with a space unit on waits 6 s of silence before it goes idle (the tail may
// still be on its way); with a frozen shimmer it never does.
TEST(RackInSynth, IdlesSixSecondsAfterSilenceWithASpaceUnitNeverWithAFrozenShimmer) {
  using plenvor::dsp::MidiEvent;
  using plenvor::dsp::ulvo::synth::Ulvo;
  const MidiEvent note_on{0, {0x90, 60, 100}, 3}, note_off{0, {0x80, 60, 0}, 3};
  struct Case {
    ParamMap params;
    bool idles;
  };
  const Case cases[] = {
      {{{"fx_reverb_on", 1}, {"fx_reverb_mix", 0.5}}, true},
      {{{"fx_shimmer_on", 1}, {"fx_shimmer_freeze", 1}}, false},
  };
  for (const Case& c : cases) {
    Ulvo u;
    u.prepare(SR, 1024);
    u.set_params(c.params);
    std::vector<float> l(64), r(64);
    size_t last_sound = 0, idle_at = 0;
    for (size_t b = 0; b < size_t(14 * SR) / 64 && idle_at == 0; ++b) {
      std::fill(l.begin(), l.end(), 0.0f);
      std::fill(r.begin(), r.end(), 0.0f);
      plenvor::dsp::ProcessCtx ctx;
      if (b == 0) ctx.midi = std::span(&note_on, 1);
      if (b == 100) ctx.midi = std::span(&note_off, 1);
      u.process(l, r, ctx);
      if (std::any_of(l.begin(), l.end(), [](float v) { return std::fabs(v) > 1e-6f; })) last_sound = b;
      if (b > 100 && u.idle()) idle_at = b;
    }
    if (c.idles) {
      EXPECT_NEAR(double(idle_at - last_sound) * 64 / SR, 6.0, 0.01);
    } else {
      EXPECT_EQ(idle_at, 0u);
    }
  }
}

}  // namespace
