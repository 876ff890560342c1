#include "dsp/space/echo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/params.h"
#include "dsp/space/echo_repeats.h"
#include "dsp/tap.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::space::colour_hz;
using plenvor::dsp::space::Echo;
using plenvor::dsp::space::repeats;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

// Runs `s` through `e` in blocks at a tempo.
void run_at(Echo& e, Stereo& s, double bpm, size_t block = 256) {
  ProcessCtx ctx;
  ctx.bpm = bpm;
  for (size_t at = 0; at < s.size(); at += block) {
    const size_t n = std::min(block, s.size() - at);
    e.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
  }
}

// An echo prepared with the parameters, every smoothed value already at its target.
Echo settled(const ParamMap& params) {
  Echo e = prepared<Echo>(params, SR);
  e.reset();
  return e;
}

// Energy (dB) of an impulse after `trips` passes through the style's loop filters (scipy).
double loop_energy_db(int style, double delay_s, unsigned trips) {
  for (const auto& r : golden_rows("echo_loop_energy.csv"))
    if (r[0] == style && std::abs(r[2] - delay_s) < 1e-6 && r[5] == trips) return r[6];
  ADD_FAILURE() << "no oracle row for style " << style << ", " << delay_s << " s, " << trips << " trips";
  return 0.0;
}

double energy_db(const std::vector<float>& x, size_t from, size_t to) {
  double e = 0.0;
  for (size_t i = from; i < std::min(to, x.size()); ++i) e += double(x[i]) * x[i];
  return 10.0 * std::log10(std::max(e, 1e-30));
}

// An impulse through the echo, fully wet: every repeat the list names arrives at its time, on its
// sides, at its level once the loop filters' energy loss over its trips is counted; nothing sounds
// between repeats.
TEST(Echo, ImpulseRepeatsMatchTheListInEveryStyle) {
  struct Case {
    const char* what;
    int style;       // for the oracle's colour filter
    double delay_s;  // the delay time the case asks for
    double bpm;
    ParamMap params;
  };
  const Case cases[] = {
      {"digital", 0, 0.25, 120, {{"style", 0}, {"time_ms", 250}}},
      {"digital with feel", 0, 0.25, 120, {{"style", 0}, {"time_ms", 250}, {"feel", 25}}},
      {"tape", 1, 0.25, 120, {{"style", 1}, {"time_ms", 250}}},
      {"analog", 2, 0.25, 120, {{"style", 2}, {"time_ms", 250}}},
      {"space echo, heads 1+2+3", 3, 0.1, 120, {{"style", 3}, {"time_ms", 100}, {"heads", 6}}},
      {"space echo, heads 1+3", 3, 0.1, 120, {{"style", 3}, {"time_ms", 100}, {"heads", 5}}},
      {"ping-pong style", 4, 0.25, 120, {{"style", 4}, {"time_ms", 250}}},
      {"ping-pong switch, feel",
       0,
       0.25,
       120,
       {{"style", 0}, {"ping_pong", 1}, {"time_ms", 250}, {"feel", -25}}},
      {"synced 1/8 at 120 BPM", 0, 0.25, 120, {{"style", 0}, {"sync", 0.5}, {"time_ms", 900}}},
      {"synced 1/8 at 90 BPM", 0, 1.0 / 3.0, 90, {{"style", 0}, {"sync", 0.5}, {"time_ms", 900}}},
      {"analog synced at 90 BPM", 2, 1.0 / 3.0, 90, {{"style", 2}, {"sync", 0.5}}},
  };
  for (const auto& c : cases) {
    ParamMap params = c.params;
    params["feedback"] = 0.5;
    params["mix"] = 1.0;
    Echo e = settled(params);
    Stereo s{std::vector<float>(size_t(2.2 * SR)), std::vector<float>(size_t(2.2 * SR))};
    s.left[0] = s.right[0] = 1.0f;
    run_at(e, s, c.bpm);
    const auto list = repeats(params, c.bpm, 2.0);
    ASSERT_GE(list.size(), 5u) << c.what;
    size_t quiet_from = 1;  // everything before a repeat is silent
    for (const auto& r : list) {
      const size_t at = size_t(std::lround(r.time * SR));
      const size_t end = at + size_t(0.04 * SR);
      const double want = r.level + loop_energy_db(c.style, c.delay_s, r.pass);
      for (int side = 0; side < 2; ++side) {
        const auto& x = side == 0 ? s.left : s.right;
        const bool sounds = side == 0 ? r.left : r.right;
        const std::string where =
            std::string(c.what) + (side ? " right" : " left") + " at " + std::to_string(r.time) + " s";
        EXPECT_LT(energy_db(x, quiet_from, at), -120.0) << where << ": sound before the repeat";
        if (sounds) {
          EXPECT_NEAR(energy_db(x, at, end), want, 0.05) << where;
          // The loop filters are causal: a repeat's first sample is its earliest (and, for the
          // first few trips, still clearly above zero).
          if (r.pass <= 3) {
            EXPECT_GT(std::fabs(x[at]), 1e-9f) << where << ": the repeat starts late";
          }
        }
      }
      if (!r.left || !r.right) {
        const auto& other = r.left ? s.right : s.left;
        EXPECT_LT(energy_db(other, at, end), -120.0) << c.what << ": repeat on the wrong side at " << r.time;
      }
      quiet_from = end + size_t(0.02 * SR);
    }
  }
}

TEST(Echo, RepeatsListsFollowTheSetting) {
  const auto plain = repeats({}, 120, 10);
  ASSERT_GE(plain.size(), 8u);
  for (size_t k = 0; k < plain.size(); ++k) {
    EXPECT_NEAR(plain[k].time, 0.35 * double(k + 1), 1e-9);
    EXPECT_NEAR(plain[k].level, -9.118639 * double(k), 1e-3);
    EXPECT_TRUE(plain[k].left && plain[k].right);
  }
  EXPECT_GE(plain.back().level, -70.0f);
  EXPECT_LT(plain.back().level - 9.118639f, -70.0f);  // the next one would fall below -70 dB

  const auto ping = repeats({{"ping_pong", 1}}, 120, 10);
  EXPECT_TRUE(ping[0].left && !ping[0].right);
  EXPECT_TRUE(!ping[1].left && ping[1].right);
  // Space echo ignores the switch.
  EXPECT_TRUE(repeats({{"ping_pong", 1}, {"style", 3}}, 120, 10)[0].right);

  // Three heads at 0.1 s: one trip plays 0.1, 0.2 and 0.3 s at -4.77 dB, the next 0.4 to 0.6 s
  // a loop gain lower.
  const auto space = repeats({{"style", 3}, {"heads", 6}, {"time_ms", 100}}, 120, 10);
  ASSERT_GE(space.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(space[i].time, 0.1 * double(i + 1), 1e-9) << i;
    EXPECT_NEAR(space[i].level, -4.7712125 + (i < 3 ? 0.0 : -9.118639), 1e-3) << i;
    EXPECT_EQ(space[i].pass, i < 3 ? 0u : 1u) << i;
  }

  // The tempo floor is 1 BPM: 60 s asked for a repeat, held to the longest delay, 4.5 s / 1.5.
  const auto synced = repeats({{"sync", 1}}, 0, 100);
  ASSERT_GE(synced.size(), 1u);
  EXPECT_DOUBLE_EQ(synced[0].time, 3.0);
  const auto horizon = repeats({}, 120, 1.0);  // 0.35 and 0.7 s fit, 1.05 s does not
  EXPECT_EQ(horizon.size(), 2u);
}

// Times beyond what the lines hold are capped alike in the list and in the sound: the first repeat
// the list names is where an impulse first comes back.
TEST(Echo, RepeatsKeepToTheCappedDelay) {
  struct Case {
    const char* what;
    double bpm, want_s;
    ParamMap params;
  };
  const Case cases[] = {
      {"space echo, 2 s, head 3", 120, 4.5, {{"style", 3}, {"time_ms", 2000}, {"heads", 2}}},
      {"space echo, 2 s, heads 1+2", 120, 2.0, {{"style", 3}, {"time_ms", 2000}, {"heads", 3}}},
      {"4 beats at 60 BPM", 60, 3.0, {{"style", 0}, {"sync", 4}}},
      {"ping-pong, 4 s", 120, 3.0, {{"style", 4}, {"time_ms", 4000}}},
  };
  for (const auto& c : cases) {
    ParamMap params = c.params;
    params["mix"] = 1.0;
    const auto list = repeats(params, c.bpm, 10.0);
    ASSERT_FALSE(list.empty()) << c.what;
    EXPECT_NEAR(list[0].time, c.want_s, 1e-3) << c.what;
    Echo e = settled(params);
    Stereo s{std::vector<float>(size_t(4.8 * SR)), std::vector<float>(size_t(4.8 * SR))};
    s.left[0] = s.right[0] = 1.0f;
    run_at(e, s, c.bpm);
    size_t first = 1;
    while (first < s.size() && std::fabs(s.left[first]) + std::fabs(s.right[first]) < 1e-6f) ++first;
    EXPECT_NEAR(double(first) / SR, list[0].time, 1e-3) << c.what;
  }
}

// A zero time or a loop gain of 1 and above would list repeats for ever; every path stops at the
// same cap.
TEST(Echo, RepeatsEndForEverySetting) {
  for (const ParamMap& p :
       {ParamMap{{"time_ms", 0}, {"feedback", 1}}, ParamMap{{"feedback", 2}},
        ParamMap{{"style", 3}, {"time_ms", 0}, {"feedback", 1}}, ParamMap{{"style", 3}, {"feedback", 1.5}},
        ParamMap{{"style", 3}, {"heads", 6}, {"time_ms", 0}, {"feedback", 1}}}) {
    const auto list = repeats(p, 120, 1e9);
    EXPECT_EQ(list.size(), plenvor::dsp::space::MAX_REPEATS);
    for (size_t i = 1; i < list.size(); ++i) EXPECT_LE(list[i - 1].time, list[i].time);
  }
}

TEST(Echo, ColourFilterPerStyle) {
  EXPECT_FALSE(colour_hz(0, 0.3f));
  EXPECT_FALSE(colour_hz(4, 0.3f));
  EXPECT_EQ(colour_hz(1, 0.3f), 5200.0f);
  EXPECT_EQ(colour_hz(3, 0.3f), 4200.0f);
  EXPECT_FLOAT_EQ(*colour_hz(2, 0.25f), 2800.0f);
  EXPECT_EQ(*colour_hz(2, 1.0f), 1500.0f);
  EXPECT_EQ(*colour_hz(2, 0.02f), 6500.0f);
  EXPECT_EQ(*colour_hz(2, 0.0f), 6500.0f);
  EXPECT_EQ(*colour_hz(2, NAN), 6500.0f);
}

TEST(Echo, PassesAudioUntilPrepared) {
  Echo e;
  Stereo s = stereo(sine(440, SR, 512, 0.5)), in = s;
  run_at(e, s, 120);
  EXPECT_EQ(s.left, in.left);
  EXPECT_EQ(s.right, in.right);
}

// The delay meter after one block: long times stop at the line's end; digital jumps to a new time
// (and crossfades), a small change or any tape change glides.
TEST(Echo, DelayTimeLimitsJumpsAndGlides) {
  const double n = std::floor(4.5 * SR);
  struct Case {
    const char* what;
    ParamMap first, then;
    double bpm;
    double after_one_block;  // seconds
    bool exact;
  };
  const Case cases[] = {
      {"4 beats at 60 BPM stop near 3 s", {{"sync", 4}}, {{"sync", 4}}, 60, (n - 2) / 1.5 / SR, true},
      {"three-head space echo stops near 1.5 s",
       {{"style", 3}, {"heads", 2}, {"time_ms", 2000}},
       {{"style", 3}, {"heads", 2}, {"time_ms", 2000}},
       120,
       (n - 2) / 3 / SR,
       true},
      {"digital jumps", {{"time_ms", 350}}, {{"time_ms", 500}}, 120, 0.5, true},
      {"ping-pong jumps", {{"style", 4}, {"time_ms", 350}}, {{"style", 4}, {"time_ms", 500}}, 120, 0.5, true},
      {"small change glides", {{"time_ms", 350}}, {{"time_ms", 360}}, 120, 0.35, false},
      {"tape glides", {{"style", 1}, {"time_ms", 350}}, {{"style", 1}, {"time_ms", 500}}, 120, 0.35, false},
  };
  for (const auto& c : cases) {
    Echo e;
    e.prepare(SR, 256);
    e.set_params(c.first);
    Stereo s = stereo(std::vector<float>(256));
    run_at(e, s, c.bpm);
    e.set_params(c.then);
    run_at(e, s, c.bpm);
    const float meter = e.tap()->meter(Echo::METER_DELAY_S);
    if (c.exact) {
      EXPECT_NEAR(meter, c.after_one_block, 1e-5) << c.what;
    } else {
      EXPECT_GT(meter, c.after_one_block) << c.what;  // on its way...
      EXPECT_LT(meter, c.after_one_block +
                           0.2 * (plenvor::dsp::get(c.then, "time_ms", 0) / 1000 - c.after_one_block))
          << c.what;  // ... but only a little way after 256 samples of a 2000-sample glide
    }
  }
}

// A digital time change crossfades over 50 ms between the two reads: a steady tone passes it
// without a step, and afterwards comes out 500 ms late at its own pitch.
TEST(Echo, DigitalTimeChangeCrossfadesWithoutAClick) {
  const double f = 510;  // whole cycles per second; 0.15 s apart the two reads are in opposite phase
  Echo e;
  e.prepare(SR, 256);
  e.set_params({{"time_ms", 350}, {"mix", 1}, {"feedback", 0}});
  Stereo s = stereo(sine(f, SR, size_t(SR), 0.5));
  run_at(e, s, 120);
  e.set_params({{"time_ms", 500}, {"mix", 1}, {"feedback", 0}});
  Stereo t = stereo(sine(f, SR, size_t(SR), 0.5));
  run_at(e, t, 120);
  float worst_step = 0.0f;
  for (size_t i = 1; i < size_t(0.1 * SR); ++i)
    worst_step = std::max(worst_step, std::fabs(t.left[i] - t.left[i - 1]));
  // The tone alone moves at most 2 pi 510 / 48000 x 0.5 = 0.033 a sample.
  EXPECT_LT(worst_step, 0.036f);
  for (size_t i = size_t(0.06 * SR); i < size_t(0.1 * SR); ++i)
    ASSERT_NEAR(t.left[i], 0.5 * std::sin(2 * M_PI * f * (double(i) - 0.5 * SR) / SR), 1e-4) << i;
}

TEST(Echo, DuckFollowsTheDrySignal) {
  // Idle: no reduction, followers at rest.
  Echo idle = settled({{"mix", 1}});
  Stereo loud = stereo(steady(size_t(SR), 0.9f));
  run_at(idle, loud, 120);
  EXPECT_EQ(idle.tap()->meter(Echo::METER_DUCK_DB), 0.0f);
  // Full duck under a full-scale dry signal: 24 dB; 24 x clamp((-20 + 45) / 20) under -20 dBFS too.
  for (auto [level, want] : {std::pair{1.0f, 24.0f}, std::pair{0.1f, 24.0f}, std::pair{0.01f, 6.0f}}) {
    Echo e = settled({{"duck", 1}, {"mix", 1}, {"time_ms", 100}, {"feedback", 0}});
    Stereo s = stereo(steady(size_t(2 * SR), level));
    run_at(e, s, 120);
    EXPECT_NEAR(e.tap()->meter(Echo::METER_DUCK_DB), want, 0.05) << level;
    // The wet signal (the delayed input) comes out that much lower.
    EXPECT_NEAR(to_db(std::fabs(s.left.back()) / level), -want, 0.05) << level;
  }
}

TEST(Echo, WidthZeroMakesTheRepeatsMono) {
  Echo e = settled({{"width", 0}, {"mix", 1}, {"style", 4}});
  Stereo s = stereo(std::vector<float>(size_t(SR)));
  s.left[0] = 1.0f;
  run_at(e, s, 120);
  double diff = 0.0, sum = 0.0;
  for (size_t i = 0; i < s.size(); ++i)
    diff += std::fabs(s.left[i] - s.right[i]), sum += std::fabs(s.left[i]);
  EXPECT_GT(sum, 0.2);  // the left-only impulse's repeats, half in each side
  EXPECT_LT(diff, 1e-6);
}

// Settings that move mid-run (a time jump with its crossfade, a glide, swing, wobble, saturation,
// duck, width, delays shorter than a block) give the same output whatever block size the host
// uses: every way through a run carries its state across blocks.
TEST(Echo, OutputDoesNotDependOnTheBlockSize) {
  const size_t frames = 9 * 4096, change = 3 * 4096;  // changes fall on every block size's edges
  std::vector<float> burst = pink_noise(5, frames, 0.5);
  for (size_t i = 0; i < frames; ++i) burst[i] *= (i / 2400) % 4 == 0 ? 1.0f : 0.02f;
  for (int style = 0; style < 5; ++style) {
    const ParamMap base = {{"style", style}, {"time_ms", 120}, {"feedback", 0.8}, {"mix", 1}};
    ParamMap moving = base;
    for (auto [name, value] : {std::pair{"time_ms", 2.5}, std::pair{"feel", 30.0}, std::pair{"wobble", 0.6},
                               std::pair{"saturation", 0.7}, std::pair{"duck", 0.5}, std::pair{"width", 1.5},
                               std::pair{"ping_pong", 1.0}})
      moving[name] = value;
    ParamMap later = base;
    later["time_ms"] = 300;
    const auto render = [&](size_t block) {
      Echo e = prepared<Echo>(base, SR);
      Stereo s{burst, std::vector<float>(burst.rbegin(), burst.rend())};
      ProcessCtx ctx;
      ctx.bpm = 120;
      for (size_t at = 0; at < frames; at += block) {
        if (at == change) e.set_params(moving);
        if (at == 2 * change) e.set_params(later);
        const size_t n = std::min(block, frames - at);
        e.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
      }
      return s;
    };
    const Stereo want = render(256);
    ASSERT_GT(energy_db(want.left, 2 * change, frames), -10.0) << style;  // the repeats sound
    for (size_t block : {1, 3, 4096}) {
      const Stereo got = render(block);
      float worst = 0.0f;
      for (size_t i = 0; i < frames; ++i)
        worst =
            std::max({worst, std::fabs(got.left[i] - want.left[i]), std::fabs(got.right[i] - want.right[i])});
      EXPECT_LT(worst, 1e-6f) << "style " << style << ", blocks of " << block;
    }
  }
}

}  // namespace
