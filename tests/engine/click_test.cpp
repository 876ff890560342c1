// The click: where its clicks fall on the tempo and metre grid, how they sound, and how it
// follows the transport.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/click/click.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/notes.h"
#include "support/signal.h"
#include "support/fft_power.h"
#include "tempo/tempo_map.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::dsp::click;
using plenvor::tempo::TempoMap;
using plenvor::test::Stereo;

constexpr float SR = 48000.0f;

Click made(const ParamMap& params, float sr = SR) {
  Click c;
  c.prepare(sr, 1024);
  c.set_params(params);
  return c;
}

ProcessCtx transport(double bpm, uint32_t numerator, uint32_t denominator, uint64_t position = 0,
                     const TempoMap* map = nullptr) {
  ProcessCtx ctx;
  ctx.bpm = bpm;
  ctx.meter[0] = numerator;
  ctx.meter[1] = denominator;
  ctx.position = position;
  ctx.tempo_map = map;
  ctx.playing = true;
  return ctx;
}

struct Heard {
  size_t at;    // frame of the click's first sample, from the rendering's start
  float first;  // that sample
};

// Clicks found in a rendering of the short "Tick" sound: each starts after a silence (its first
// sample is noise, so it is never zero) and its first sample is 0.6 x the same noise value x its
// amplitude.
std::vector<Heard> clicks_in(const Stereo& s) {
  std::vector<Heard> out;
  size_t quiet = SIZE_MAX / 2;
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s.left[i], s.right[i]);
    if (s.left[i] != 0.0f) {
      if (quiet >= 200) out.push_back({i, s.left[i]});
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return out;
}

// Kinds from the first samples: accent 2 (6 dB), beat 1, subdivision 0.398 (-8 dB).
std::vector<int> kinds_of(const std::vector<Heard>& heard, float beat_first) {
  std::vector<int> out;
  for (const Heard& h : heard) {
    const float r = h.first / beat_first;
    out.push_back(std::fabs(r - 1.9952623f) < 1e-3f    ? BAR
                  : std::fabs(r - 1.0f) < 1e-3f        ? BEAT
                  : std::fabs(r - 0.39810717f) < 1e-3f ? SUBDIVISION
                                                       : -1);
  }
  return out;
}

TEST(Click, FallsOnTheGridWithItsKinds) {
  const std::vector<plenvor::tempo::TempoPoint> slower = {{0.0, 120.0, false}, {4.0, 60.0, false}};
  const TempoMap tempo_change({4, 4}, slower, {}, 120.0);
  const std::vector<plenvor::tempo::SigPoint> to_three = {{4, 4, 0}, {3, 4, 1}};
  const TempoMap metre_change({4, 4}, {}, to_three, 120.0);
  struct Case {
    const char* what;
    ProcessCtx ctx;
    double subdivision;
    std::vector<size_t> at;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {"120 BPM 4/4", transport(120, 4, 4), 1, {0, 24000, 48000, 72000, 96000}, {0, 1, 1, 1, 0}},
      {"120 BPM 6/8",
       transport(120, 6, 8),
       1,
       {0, 12000, 24000, 36000, 48000, 60000, 72000, 84000, 96000, 108000},
       {0, 1, 1, 1, 1, 1, 0, 1, 1, 1}},
      {"subdivision 3",
       transport(120, 4, 4),
       3,
       {0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 72000, 80000, 88000, 96000, 104000},
       {0, 2, 2, 1, 2, 2, 1, 2, 2, 1, 2, 2, 0, 2}},
      {"started mid-bar", transport(120, 4, 4, 30000), 1, {18000, 42000, 66000, 90000}, {1, 1, 0, 1}},
      {"tempo halves at beat 4",
       transport(120, 4, 4, 0, &tempo_change),
       1,
       {0, 24000, 48000, 72000, 96000},
       {0, 1, 1, 1, 0}},
      {"4/4 then 3/4",
       transport(120, 4, 4, 0, &metre_change),
       1,
       {0, 24000, 48000, 72000, 96000},
       {0, 1, 1, 1, 0}},
  };
  for (const auto& c : cases) {
    Click click = made({{"sound", 2.0}, {"subdivision", c.subdivision}});
    const Stereo out = plenvor::test::play(click, {}, 110000, 256, c.ctx);
    const auto heard = clicks_in(out);
    std::vector<size_t> at;
    for (const Heard& h : heard) at.push_back(h.at);
    EXPECT_EQ(at, c.at) << c.what;
    // A plain beat click of this level starts with this sample.
    Click beat = made({{"sound", 2.0}, {"accent", 0.0}});
    const float beat_first =
        clicks_in(plenvor::test::play(beat, {}, 1000, 256, transport(120, 4, 4)))[0].first;
    EXPECT_EQ(kinds_of(heard, beat_first), c.kinds) << c.what;
  }
  // After the tempo change the beats are a second apart; after the metre change bars have three.
  Click slow = made({{"sound", 2.0}});
  const auto later =
      clicks_in(plenvor::test::play(slow, {}, 250000, 256, transport(120, 4, 4, 0, &tempo_change)));
  ASSERT_GE(later.size(), 7u);
  EXPECT_EQ(later[5].at, 144000u);
  EXPECT_EQ(later[6].at, 192000u);
  Click three = made({{"sound", 2.0}});
  const auto bars =
      clicks_in(plenvor::test::play(three, {}, 200000, 256, transport(120, 4, 4, 0, &metre_change)));
  ASSERT_GE(bars.size(), 8u);
  EXPECT_GT(bars[7].first, 1.5f * bars[5].first);  // beat 8 (samples 168000) opens bar 3
  EXPECT_EQ(bars[7].at, 168000u);
}

TEST(Click, TickAtOrAfterFindsTheNextTickAndItsKind) {
  struct Case {
    uint32_t subdivision;
    ProcessCtx ctx;
    uint64_t position;
    uint64_t sample;
    uint8_t kind;
  };
  const Case cases[] = {
      {1, transport(120, 4, 4), 0, 0, BAR},
      {1, transport(120, 4, 4), 1, 24000, BEAT},
      {1, transport(120, 4, 4), 24000, 24000, BEAT},
      {1, transport(120, 4, 4), 95999, 96000, BAR},
      {2, transport(120, 4, 4), 1, 12000, SUBDIVISION},
      {1, transport(120, 17, 8), 12001, 24000, BEAT},
      {1, transport(120, 17, 8), 12000 * 16 + 1, 12000 * 17, BAR},
      {1, transport(90, 4, 4), 1, 32000, BEAT},
      {1, transport(0, 0, 0), 100, 11520000, BAR},
      {4, transport(120, 3, 4), 6001, 12000, SUBDIVISION},
  };
  for (const auto& c : cases) {
    const auto tick = Click::tick_at_or_after(c.subdivision, c.ctx, c.position, SR);
    ASSERT_TRUE(tick.has_value()) << c.position << " at " << c.ctx.bpm << " BPM";
    EXPECT_EQ(tick->sample, c.sample) << c.position << " at " << c.ctx.bpm << " BPM " << c.ctx.meter[0];
    EXPECT_EQ(tick->kind, c.kind) << c.position;
  }
  // A position within the rounding slack just after a tick (a 240 s tick: 1e-7 of it is 1.15
  // samples) finds that tick four times over and gives none; the next block asks again.
  EXPECT_FALSE(Click::tick_at_or_after(1, transport(0, 0, 0), 1, SR).has_value());
  // 44.1 kHz: a beat at 120 BPM is 22050 samples; 100 BPM gives 26460.
  EXPECT_EQ(Click::tick_at_or_after(1, transport(100, 4, 4), 1, 44100.0f)->sample, 26460u);
}

TEST(Click, ABlockStartingOnATickSoundsItAtItsFirstSample) {
  Click c = made({{"sound", 2.0}});
  std::vector<float> l(256), r(256);
  c.process(l, r, transport(120, 4, 4, 24000));
  EXPECT_NE(l[0], 0.0f);
  EXPECT_EQ(c.tap()->meter(Click::METER_KIND), BEAT);
}

TEST(Click, StoppedTransportStartsNoClickButLetsOneRingToItsEnd) {
  Click c = made({{"sound", 3.0}});
  ProcessCtx ctx = transport(120, 4, 4);
  std::vector<float> l(100), r(100);
  c.process(l, r, ctx);  // a bell at sample 0
  ctx.playing = false;
  ctx.position = 100;
  const Stereo rest = plenvor::test::play(c, {}, 60000, 256, ctx);
  // 0.25 s = 12000 samples in all, the last one faded but not silent; no click at 24000 or 48000.
  EXPECT_NE(rest.left[11899], 0.0f);
  for (size_t i = 11900; i < rest.size(); ++i) ASSERT_EQ(rest.left[i], 0.0f) << i;
  Click silent = made({});
  ctx.position = 0;
  for (float v : plenvor::test::play(silent, {}, 48000, 256, ctx).left) ASSERT_EQ(v, 0.0f);
}

// One click of each kind rendered alone: (kind, samples) from a grid where it comes first.
std::vector<float> lone_click(const ParamMap& params, uint64_t position, uint32_t numerator, size_t frames) {
  Click c = made(params);
  return plenvor::test::play(c, {}, frames, 256, transport(120, numerator, 4, position)).left;
}

TEST(Click, EachSoundHasItsPitchesAndLength) {
  struct Case {
    double sound;
    double bar_hz, beat_hz, sub_hz, seconds;
  };
  const Case cases[] = {{0, 1600, 1000, 1250, 0.03},
                        {1, 2350, 1800, 1500, 0.06},
                        {2, 4200, 3200, 2600, 0.02},
                        {3, 760, 560, 480, 0.25}};
  for (const auto& c : cases) {
    const ParamMap params = {{"sound", c.sound}, {"subdivision", 2.0}};
    // Position 0 is a bar's first beat, 24000 a beat, 12000 a subdivision.
    const struct {
      uint64_t position;
      double hz;
    } kinds[] = {{0, c.bar_hz}, {24000, c.beat_hz}, {12000, c.sub_hz}};
    for (const auto& k : kinds) {
      const std::vector<float> x = lone_click(params, k.position, 4, 11000);
      const auto s = plenvor::test::spectrum(x, 16384, SR);
      EXPECT_NEAR(s.peak_hz(200, 6000), k.hz, 0.01 * k.hz) << "sound " << c.sound << " at " << k.position;
      if (c.sound == 3) continue;  // a bell lasts until the next tick; its length is checked when stopped
      size_t last = 0;
      for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f) last = i;
      EXPECT_EQ(last + 1, static_cast<size_t>(c.seconds * SR)) << "sound " << c.sound;
    }
  }
}

TEST(Click, AccentOffMakesTheFirstBeatAnOrdinaryBeat) {
  const std::vector<float> bar = lone_click({{"accent", 0.0}}, 0, 4, 2000);
  const std::vector<float> beat = lone_click({{"accent", 0.0}}, 24000, 4, 2000);
  EXPECT_EQ(bar, beat);
  EXPECT_NE(lone_click({}, 0, 4, 2000), beat);
}

TEST(Click, LevelsAndAccentSetTheAmplitude) {
  struct Case {
    ParamMap params;
    uint64_t position;
    float amplitude;
  };
  const Case cases[] = {
      {{}, 24000, 0.50118723f},
      {{}, 0, 0.50118723f * 1.9952623f},
      {{{"accent_db", 12.0}}, 0, 0.50118723f * 3.9810717f},
      {{{"accent_db", 40.0}}, 0, 0.50118723f * 3.9810717f},
      {{{"level_db", 0.0}, {"subdivision", 2.0}}, 12000, 0.39810717f},
      {{{"level_db", -50.0}}, 24000, 0.015848932f},
      {{{"level_db", 20.0}}, 24000, 1.9952623f},
  };
  for (const auto& c : cases) {
    Click click = made(c.params);
    std::vector<float> l(16), r(16);
    click.process(l, r, transport(120, 4, 4, c.position));
    EXPECT_NEAR(click.tap()->meter(Click::METER_AMPLITUDE), c.amplitude, 1e-5f * c.amplitude) << c.position;
  }
}

TEST(Click, ClicksCloserThanTheirLengthOverlapAndAThirdRestartsTheOlder) {
  // Bells (12000 samples) at 600 BPM: a click every 4800 samples.
  Click c = made({{"sound", 3.0}});
  std::vector<float> l(4801), r(4801);
  c.process(l, r, transport(600, 4, 4));
  EXPECT_EQ(c.voices()[0].elapsed, 4801u);
  EXPECT_EQ(c.voices()[1].elapsed, 1u);
  std::vector<float> more(4800), more_r(4800);
  c.process(more, more_r, transport(600, 4, 4, 4801));
  EXPECT_EQ(c.voices()[0].elapsed, 1u);  // restarted at 9600
  EXPECT_EQ(c.voices()[1].elapsed, 4801u);
  EXPECT_EQ(c.voices()[1].remaining, 12000u - 4801u);
}

TEST(Click, OutputIsAddedToWhatTheBuffersHold) {
  Click c = made({});
  std::vector<float> l(256, 0.25f), r(256, -0.25f);
  c.process(l, r, transport(120, 4, 4, 1000));  // no tick in this block
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(l[i], 0.25f);
  Click d = made({});
  std::vector<float> l2(256, 0.25f), r2(256, 0.25f);
  d.process(l2, r2, transport(120, 4, 4, 0));
  const std::vector<float> alone = lone_click({}, 0, 4, 256);
  for (size_t i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(l2[i], 0.25f + alone[i]);
}

TEST(Click, VoiceNextRendersOneSampleAtATime) {
  Voice a{1440, 0, 1440, 0.5f, 1000.0f, 625341585, TICK}, b = a;
  std::vector<float> block(1500);
  a.render(block.data(), block.size(), SR);
  for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(b.next(SR), block[i]) << i;
}

TEST(Click, PlaysWithoutAllocating) {
  Click c = made({{"sound", 3.0}, {"subdivision", 4.0}});
  std::vector<float> l(256), r(256);
  const ProcessCtx ctx = transport(240, 4, 4, 0);
  const ParamMap params = {{"sound", 1.0}};
  EXPECT_NO_ALLOC(c.process(l, r, ctx));
  EXPECT_NO_ALLOC(c.set_params(params));
  EXPECT_NO_ALLOC(c.reset());
}

}  // namespace
