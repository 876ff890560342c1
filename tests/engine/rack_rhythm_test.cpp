// The rack's rhythm and expression units: the pump's shapes and sidechain, the gate's step grid
// against the song, the auto-wah's travel, the tape stop and the resonator's tuning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/factory.h"
#include "dsp/tap.h"
#include "dsp/ulvo/fx/pump.h"
#include "dsp/ulvo/fx/resonator.h"
#include "dsp/ulvo/fx/tape.h"
#include "support/fft_power.h"
#include "support/rack_unit.h"
#include "support/signal.h"
#include "tempo/tempo_map.h"

namespace {

using namespace plenvor::dsp::ulvo::fx;
using namespace plenvor::test;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::Sidechain;

constexpr float SR = 48000.0f;

TEST(PumpShape, CurvesAtTheirCorners) {
  struct Case {
    size_t shape;
    float x, want;
  };
  const Case cases[] = {
      {5, 0.5f, 0.0f},       {5, 0.49f, 1.0f},        // chop is open only below half the cycle
      {0, 0.625f, 1.0f},     {0, 0.0f, 0.0f},         // sidechain: min(1.6 x, 1)^1.6
      {0, 0.3125f, 0.329877f},                        // 0.5^1.6
      {3, 0.0f, 1.0f},       {3, 0.75f, 0.125f},      // reverse: (1 - x)^1.5
      {1, 0.3f, 0.0f},       {1, 0.425f, 0.5f},       {1, 0.55f, 1.0f},  // hard
      {2, 0.5f, 0.25f},      {4, 0.5f, 1.0f},         {4, 0.25f, 0.5f},  // swell, offbeat
      {6, 0.0f, 1.0f},       {6, 0.5f, 0.0f},         {9, 0.25f, 0.5f},  // tremolo, also above 6
      {2, 2.0f, 1.0f},       {2, -1.0f, 0.0f},        // x is held to [0, 1]
  };
  for (const Case& c : cases) EXPECT_NEAR(pump_shape(c.shape, c.x), c.want, 1e-5f) << c.shape << " at " << c.x;
}

// The processor of a stand-alone effect, prepared, with its parameters.
plenvor::dsp::ProcessorBox effect(const char* id, const ParamMap& params, uint32_t block = 4096) {
  auto p = plenvor::dsp::create(id);
  p->prepare(SR, block);
  p->set_params(params);
  return p;
}

struct Timeline {
  bool playing = false;
  double bpm = 120.0;
  const plenvor::tempo::TempoMap* map = nullptr;
  uint64_t position = 0;
};

// Runs `s` through `p` in blocks of `block` frames whose contexts follow the timeline.
void run_timeline(plenvor::dsp::Processor& p, Stereo& s, size_t block, const Timeline& t) {
  ProcessCtx ctx;
  ctx.playing = t.playing;
  ctx.bpm = t.bpm;
  ctx.tempo_map = t.map;
  for (size_t at = 0; at < s.size(); at += block) {
    const size_t n = std::min(block, s.size() - at);
    ctx.position = t.position + at;
    p.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
  }
}

// The gate's gain on a steady input against the closed form: frame n sits `m0 + n` samples into a
// grid of steps `step` samples long; a gallop step is open for its first 80 % (depth 1), and the
// gain follows through the one-pole of smooth 0 (1 ms).
std::vector<double> gallop_grid(int64_t m0, int64_t step, size_t frames) {
  const char* gallop = "x.xxx.xxx.xxx.xx";
  const double a = std::exp(-1.0 / (SR * 0.001));
  std::vector<double> out(frames);
  double gain = 1.0;
  for (size_t n = 0; n < frames; ++n) {
    const int64_t m = m0 + int64_t(n);
    const bool open = gallop[(m / step) % 16] == 'x' && m % step < step * 4 / 5;
    gain += (1.0 - a) * ((open ? 1.0 : 0.0) - gain);
    out[n] = gain;
  }
  return out;
}

// 1/16 gallop steps fall on the same frames as the closed-form grid however the host cuts its
// blocks: from the song position at 120 BPM, through a tempo map (a change to 90 BPM at beat 7.1,
// so the grid sits 56800 samples off the plain one), and on its own position when stopped.
TEST(RackGate, StepsFallOnTheClosedFormGridAcrossBlockEdges) {
  const plenvor::tempo::TempoPoint tempos[] = {{0.0, 120.0, false}, {7.1, 90.0, false}};
  const plenvor::tempo::TempoMap map({4, 4}, tempos, {}, 120.0);
  struct Case {
    const char* what;
    Timeline timeline;
    int64_t m0, step;
  };
  const Case cases[] = {
      {"playing from 0", {true, 120.0, nullptr, 0}, 0, 6000},
      {"playing from 12345", {true, 120.0, nullptr, 12345}, 12345, 6000},
      // After the change a beat is 32000 samples: beat 7.1 + (n - 170400) / 32000 puts frame n
      // at n + 56800 samples of a grid of 8000.
      {"through the tempo map", {true, 90.0, &map, 1000000}, 1056800, 8000},
      {"stopped", {false, 120.0, nullptr, 777777}, 0, 6000},
  };
  const ParamMap params = {{"rate", 13}, {"pattern", 3}, {"depth", 1}, {"smooth", 0}, {"mix", 1}};
  const size_t frames = 40000;
  for (const Case& c : cases) {
    const std::vector<double> want = gallop_grid(c.m0, c.step, frames);
    for (size_t block : {1, 63, 64, 65, 4096}) {
      auto p = effect("gater", params);
      Stereo s = stereo(std::vector<float>(frames, 1.0f));
      run_timeline(*p, s, block, c.timeline);
      size_t off = 0;
      for (size_t n = 0; n < frames; ++n) off += std::fabs(s.left[n] - want[n]) > 1e-4;
      EXPECT_EQ(off, 0u) << c.what << ", blocks of " << block;
    }
  }
}

// After playback stops, the gate starts its pattern again at beat 0.
TEST(RackGate, StoppingRestartsThePatternAtBeatZero) {
  const ParamMap params = {{"rate", 13}, {"pattern", 3}, {"depth", 1}, {"smooth", 0}, {"mix", 1}};
  auto played = effect("gater", params);
  Stereo first = stereo(std::vector<float>(9000, 1.0f));
  run_timeline(*played, first, 256, {true, 120.0, nullptr, 3000});
  Stereo after = stereo(std::vector<float>(20000, 1.0f));
  run_timeline(*played, after, 256, {false, 120.0, nullptr, 0});
  // The same stretch from a gate that never played, started from the gain the first one left.
  const std::vector<double> want = gallop_grid(0, 6000, 20000);
  size_t off = 0;
  for (size_t n = 2000; n < after.size(); ++n) off += std::fabs(after.left[n] - want[n]) > 1e-4;
  EXPECT_EQ(off, 0u);
}

// In tempo mode the pump's gain is the shape's level glided through its one-pole (smooth 0:
// 1.5 ms), frame for frame, for every shape.
TEST(RackPump, TempoModeFollowsTheShapeOnTheBeat) {
  for (size_t shape = 0; shape <= 6; ++shape) {
    auto p = effect("pump", {{"rate", 7}, {"shape", double(shape)}, {"depth", 0.8}, {"smooth", 0}, {"mix", 1}});
    Stereo s = stereo(std::vector<float>(60000, 1.0f));
    run_timeline(*p, s, 100, {true, 120.0, nullptr, 0});
    const double a = std::exp(-1.0 / (SR * 0.0015));
    double gain = 1.0, worst = 0.0;
    for (size_t n = 0; n < s.size(); ++n) {
      const double x = double(n % 24000) / 24000.0;  // a quarter note at 120 BPM
      gain += (1.0 - a) * (1.0 - 0.8 * (1.0 - pump_shape(shape, float(x))) - gain);
      worst = std::max(worst, std::fabs(s.left[n] - gain));
    }
    EXPECT_LT(worst, 1e-4) << "shape " << shape;
  }
}

// A kick on the sidechain (slot 1 = 1) ducks a steady tone; without a sidechain the pump stays on
// the tempo (slot 1 = 0).
TEST(RackPump, KeyedPumpDucksFromASidechainKick) {
  const ParamMap params = {{"trigger", 1}, {"depth", 0.8}};
  const size_t frames = size_t(SR);
  Stereo key = stereo(std::vector<float>(frames));
  for (size_t k = 0; k < 4800; ++k) key.left[12000 + k] = key.right[12000 + k] = float(0.9 * std::sin(2 * M_PI * 60 * k / SR) * std::exp(-double(k) / 1500.0));
  auto p = effect("pump", params);
  plenvor::dsp::TapReader reader(p->tap());
  Stereo tone = stereo(sine(500, SR, frames, 0.5));
  run(*p, tone, SR, 256, &key);
  const double before = tone_amplitude(std::span(tone.left).subspan(6000, 4800), 500, SR);
  const double ducked = tone_amplitude(std::span(tone.left).subspan(12960, 1920), 500, SR);
  EXPECT_NEAR(before, 0.5, 0.01);
  EXPECT_LT(ducked, 0.5 * 0.3);
  EXPECT_EQ(p->tap()->meter(1), 1.0f);

  auto tempo = effect("pump", params);
  Stereo plain = stereo(sine(500, SR, frames, 0.5));
  run(*tempo, plain, SR, 256);
  EXPECT_EQ(tempo->tap()->meter(1), 0.0f);
}

// A sidechain shorter than the block, or empty, counts as silence past its end: the same output
// as the key zero-padded to the block, at every block size.
TEST(RackPump, ShortOrEmptySidechainReadsAsSilencePastItsEnd) {
  const ParamMap params = {{"trigger", 1}, {"depth", 1}, {"smooth", 0}};
  for (size_t block : {1, 63, 64, 65, 150, 4096}) {
    for (size_t have : {size_t{0}, block / 2, block - 1}) {
      std::vector<float> key(block, 0.0f), padded(block, 0.0f);
      for (size_t k = 0; k < have; ++k) key[k] = padded[k] = float(k % 7) * 0.1f;
      auto run_with = [&](std::span<const float> l, std::span<const float> r) {
        auto p = effect("pump", params, uint32_t(block));
        Stereo s = stereo(steady(block, 0.5f));
        ProcessCtx ctx;
        ctx.sidechain = Sidechain{l, r};
        p->process(s.left, s.right, ctx);
        return s.left;
      };
      const auto got = run_with(std::span(key).first(have), std::span(key).first(have / 2));
      std::vector<float> half(block, 0.0f);
      std::copy_n(key.begin(), have / 2, half.begin());
      EXPECT_EQ(got, run_with(padded, half)) << have << " of " << block << " frames";
    }
  }
}

// The band-pass centre of the wah at full level: low_hz x 2^range going up, low_hz going down;
// measured as the strongest 1/12-octave band of output over input on white noise.
TEST(RackWah, FullEnvelopeReachesLowTimesTwoToTheRange) {
  struct Case {
    double low, range, direction, want;
  };
  const Case cases[] = {{350, 2.5, 0, 350 * std::exp2(2.5)}, {200, 4, 0, 3200}, {350, 2.5, 1, 350}};
  for (const Case& c : cases) {
    auto p = effect("autowah", {{"low_hz", c.low}, {"range", c.range}, {"sensitivity", 1}, {"res", 0.55}, {"direction", c.direction}});
    std::vector<float> noise(size_t(1.5 * SR));
    uint32_t seed = 7;
    for (float& v : noise) {
      seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
      v = float(int32_t(seed)) / 2147483648.0f * 0.5f;
    }
    Stereo s = stereo(noise);
    run(*p, s, SR, 256);
    const auto out = spectrum(std::span(s.left).subspan(size_t(0.5 * SR)), 32768, SR);
    const auto in = spectrum(std::span(noise).subspan(size_t(0.5 * SR)), 32768, SR);
    double best = 0.0, best_f = 0.0;
    for (double f = 100; f < 16000; f *= std::exp2(1.0 / 24)) {
      const double lo = f * std::exp2(-1.0 / 24), hi = f * std::exp2(1.0 / 24);
      const double gain = out.band_power(lo, hi) / in.band_power(lo, hi);
      if (gain > best) best = gain, best_f = f;
    }
    EXPECT_NEAR(std::log2(best_f / c.want), 0.0, 1.0 / 12) << c.low << " Hz, range " << c.range;
  }
}

// Stop 1 silences the output once engaged; back at 0 the input returns over 20 ms, after which it
// passes untouched. Half way, the playback runs at a quarter speed: 1 kHz comes out at 250 Hz.
TEST(RackTape, StopSilencesThenReturnsOverTwentyMilliseconds) {
  Tape t = prepared_unit<Tape>(SR);
  Stereo stopping = stereo(sine(1000, SR, size_t(0.5 * SR), 0.5));
  ProcessCtx ctx = run_unit(t, stopping, {{1.0f}});
  const size_t engaged = size_t(0.02 * SR);
  EXPECT_LT(*std::max_element(stopping.left.begin() + engaged + 8, stopping.left.end()), 1e-6f);
  Stereo back = stereo(sine(1000, SR, size_t(0.1 * SR), 0.5));
  const Stereo dry = back;
  UnitRun resume{{0.0f}};
  resume.ctx = ctx;
  run_unit(t, back, resume);
  EXPECT_NE(back.left[engaged / 2], dry.left[engaged / 2]);
  EXPECT_TRUE(std::equal(back.left.begin() + engaged + 8, back.left.end(), dry.left.begin() + engaged + 8));

  Tape half = prepared_unit<Tape>(SR);
  Stereo slow = stereo(sine(1000, SR, size_t(SR), 0.5));
  run_unit(half, slow, {{0.5f}});
  EXPECT_NEAR(spectrum(std::span(slow.left).subspan(size_t(0.5 * SR)), 16384, SR).peak_hz(50, 2000), 250.0, 2.0);
}

// The strings ring at the key frequency (unison chord: note, octave, two octaves); a key below
// 20 Hz counts as 20 Hz.
TEST(RackResonator, RingsAtTheKeyAndHoldsLowKeysAtTwentyHertz) {
  auto ring = [](float key_hz) {
    Resonator r = prepared_unit<Resonator>(SR);
    Stereo s = stereo(std::vector<float>(size_t(SR)));
    for (size_t k = 0; k < 64; ++k) s.left[k] = s.right[k] = (k % 2 ? 0.5f : -0.5f);
    UnitRun run{{0.0f, 0.0f, 0.7f, 0.0f, 1.0f}};  // tune, chord (unison), decay, damping, mix
    run.key_hz = key_hz;
    run_unit(r, s, run);
    return s;
  };
  const Stereo at_220 = ring(220.0f);
  const auto sp = spectrum(std::span(at_220.left).subspan(4800), 32768, SR);
  EXPECT_NEAR(sp.peak_hz(150, 300), 220.0, 2.0);
  EXPECT_NEAR(sp.peak_hz(380, 500), 440.0, 4.0);
  EXPECT_EQ(ring(5.0f).left, ring(20.0f).left);
}

}  // namespace
