// The look-ahead limiter, measured on its output and its tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dsp/builtin/limiter.h"
#include "dsp/level.h"
#include "support/alloc_guard.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::builtin::Limiter;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

float ceiling_of(double db) { return plenvor::dsp::db_to_linear(static_cast<float>(db)); }

float largest_magnitude(const Stereo& s) {
  float m = 0.0f;
  for (const auto* ch : {&s.left, &s.right})
    for (float v : *ch) m = std::max(m, std::fabs(v));
  return m;
}

float meter(const Limiter& l, size_t slot) { return l.tap()->meter(slot); }

TEST(Limiter, LatencyIsFiveMillisecondsAndAnImpulseComesOutThatLate) {
  struct Case {
    float rate;
    uint32_t latency;
  };
  for (auto c : {Case{48000, 240}, Case{44100, 220}, Case{96000, 480}, Case{192000, 960}, Case{22050, 110}}) {
    Limiter l;
    EXPECT_EQ(l.latency(), 240u) << "before prepare";
    l.prepare(c.rate, 1024);
    l.set_params({});
    EXPECT_EQ(l.latency(), c.latency) << c.rate;
    Stereo s{std::vector<float>(4096, 0.0f), std::vector<float>(4096, 0.0f)};
    s.left[100] = 0.5f;
    s.right[100] = -0.25f;
    run(l, s, c.rate, 100);
    for (size_t i = 0; i < s.size(); ++i) {
      const bool at = i == 100 + c.latency;
      ASSERT_EQ(s.left[i], at ? 0.5f : 0.0f) << c.rate << " frame " << i;
      ASSERT_EQ(s.right[i], at ? -0.25f : 0.0f) << c.rate << " frame " << i;
    }
  }
}

TEST(Limiter, BelowTwoHundredHertzItDoesNothing) {
  Limiter l;
  l.prepare(150.0f, 64);
  EXPECT_EQ(l.latency(), 0u);
  std::vector<float> a(64, 2.0f), b(64, -3.0f);
  l.process(a, b, {});
  EXPECT_EQ(a, std::vector<float>(64, 2.0f));
  EXPECT_EQ(b, std::vector<float>(64, -3.0f));
}

// Under the ceiling the output is the input delayed, unchanged to the bit, and no gain is taken.
TEST(Limiter, BelowTheCeilingTheOutputIsTheDelayedInput) {
  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({});
  Stereo in{pink_noise(3, 24000, 0.2), sine(440.0, SR, 24000, 0.8)}, out = in;
  run(l, out, SR, 173);
  for (size_t i = 240; i < in.size(); ++i) {
    ASSERT_EQ(out.left[i], in.left[i - 240]) << i;
    ASSERT_EQ(out.right[i], in.right[i - 240]) << i;
  }
  EXPECT_EQ(meter(l, Limiter::METER_REDUCTION), 0.0f);
}

// A table of hard material, each at several gains and ceilings: no sample ever passes the ceiling.
TEST(Limiter, NoSampleEverPassesTheCeiling) {
  std::vector<std::pair<const char*, Stereo>> material;
  auto square = [](double freq, float a) {
    std::vector<float> v(48000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = std::fmod(double(i) * freq / SR, 1.0) < 0.5 ? a : -a;
    return v;
  };
  material.push_back({"square 50 Hz", stereo(square(50.0, 1.0f))});
  material.push_back({"square 3 kHz against 37 Hz", Stereo{square(3000.0, 1.0f), square(37.0, 0.7f)}});
  {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Stereo noise{std::vector<float>(48000), std::vector<float>(48000)};
    for (size_t i = 0; i < noise.size(); ++i) noise.left[i] = u(rng), noise.right[i] = u(rng);
    material.push_back({"full-scale noise", noise});
  }
  {
    Stereo clicks{std::vector<float>(48000, 0.0f), std::vector<float>(48000, 0.0f)};
    for (size_t i = 0; i < clicks.size(); i += 997) clicks.left[i] = (i / 997) % 2 ? -1.0f : 1.0f;
    for (size_t i = 500; i < clicks.size(); i += 1499) clicks.right[i] = 1.0f;
    clicks.left[1000] = clicks.left[1001] = 1.0f;
    material.push_back({"impulses", clicks});
  }
  {
    std::vector<float> v(48000);  // quarter-rate sine: its crests lie between the samples
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<float>(std::sin(M_PI / 2 * double(i) + M_PI / 4));
    material.push_back({"inter-sample peaks", stereo(v)});
    std::vector<float> burst = sine(11025.0 * 48000.0 / 44100.0, SR, 48000, 1.0);
    for (size_t i = 0; i < burst.size(); ++i) burst[i] *= (i / 2400) % 2 ? 1.0f : 0.05f;
    material.push_back({"bursts near a quarter of the rate", Stereo{burst, v}});
  }
  struct Setting {
    double gain_db, ceiling_db, release_ms;
  };
  for (const auto& [name, signal] : material)
    for (auto st : {Setting{0, -1, 120}, Setting{24, -1, 10}, Setting{12, -12, 1000}, Setting{6, 0, 10}}) {
      Stereo out = signal;
      Limiter l;
      l.prepare(SR, 1024);
      l.set_params({{"gain_db", st.gain_db}, {"ceiling_db", st.ceiling_db}, {"release_ms", st.release_ms}});
      run(l, out, SR, 256);
      EXPECT_LE(largest_magnitude(out), ceiling_of(st.ceiling_db))
          << name << ", gain " << st.gain_db << " ceiling " << st.ceiling_db;
    }
}

TEST(Limiter, FullScaleSineStaysUnderTheDefaultCeiling) {
  Stereo out = stereo(sine(997.0, SR, 48000, 1.0));
  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({});
  run(l, out, SR, 512);
  EXPECT_LE(largest_magnitude(out), 0.891251f);
  // Limited, not crushed: the sine keeps most of its level under the ceiling.
  EXPECT_GT(tone_amplitude(std::span(out.left).subspan(24000), 997.0, SR), 0.85);
}

TEST(Limiter, GainRaisesQuietInputUntilTheCeiling) {
  Stereo in = stereo(sine(1000.0, SR, 24000, 0.01)), out = in;
  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({{"gain_db", 24.0}});
  run(l, out, SR, 256);
  for (size_t i = 240; i < in.size(); i += 37)
    ASSERT_NEAR(out.left[i], in.left[i - 240] * 15.848932f, 1e-6f) << i;
  EXPECT_EQ(meter(l, Limiter::METER_REDUCTION), 0.0f);
}

// After a loud passage the gain recovers toward 1 with the release time: the reduction left after
// one time constant is 1/e of what it was when the loud input stopped.
TEST(Limiter, GainRecoversWithTheReleaseTime) {
  for (double release_ms : {10.0, 120.0, 1000.0}) {
    Limiter l;
    l.prepare(SR, 1024);
    l.set_params({{"release_ms", release_ms}, {"ceiling_db", -6.0}});
    Stereo loud = stereo(steady(9600, 1.0f));
    run(l, loud, SR, 256);
    const size_t quiet_frames = static_cast<size_t>(release_ms * 0.001 * SR * 3) + 480;
    Stereo quiet = stereo(steady(quiet_frames, 0.01f));
    run(l, quiet, SR, 256);
    // The output's gain, once the loud samples have left the delay.
    auto gain_at = [&](size_t i) { return std::fabs(quiet.left[i]) / 0.01f; };
    const size_t start = 241;
    const float g0 = gain_at(start);
    EXPECT_NEAR(g0, 0.5f, 0.02f) << release_ms;
    const size_t tau = static_cast<size_t>(release_ms * 0.001 * SR);
    EXPECT_NEAR((1.0f - gain_at(start + tau)) / (1.0f - g0), std::exp(-1.0f), 0.01f) << release_ms;
    EXPECT_NEAR(gain_at(quiet.size() - 1), 1.0f, 0.04f) << release_ms;
  }
}

// A new peak pulls the smoothed gain down with the 1.2 ms attack.
TEST(Limiter, AttackIsOnePointTwoMilliseconds) {
  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({{"ceiling_db", -6.0}});
  Stereo quiet = stereo(steady(4800, 0.1f));
  run(l, quiet, SR, 256);
  const float target = ceiling_of(-6.0);  // the gain a full-scale peak needs
  std::vector<float> reduction;
  for (int k = 0; k < 240; ++k) {
    std::vector<float> a{1.0f}, b{1.0f};
    l.process(a, b, {});
    reduction.push_back(meter(l, Limiter::METER_REDUCTION));
  }
  const float one_constant = 0.0012f * SR;  // 57.6 frames
  auto gain = [&](int k) { return std::pow(10.0f, -reduction[k] / 20.0f); };
  EXPECT_NEAR((gain(57) - target) / (1.0f - target), std::exp(-58.0f / one_constant), 0.002f);
  EXPECT_NEAR((gain(115) - target) / (1.0f - target), std::exp(-116.0f / one_constant), 0.002f);
}

// The window's minimum is found in constant time; the output is the one a full rescan of the
// window gives, to the bit, for any split into blocks.
// The straightforward form at 48 kHz: the window of needs scanned whole every frame.
Stereo limited_by_full_rescan(const Stereo& in, float gain_db, float ceiling_db, float release_ms) {
  const float ceiling = ceiling_of(ceiling_db), input_gain = plenvor::dsp::db_to_linear(gain_db);
  const float release = std::exp(-1.0f / (release_ms * 0.001f * SR)),
              attack = std::exp(-1.0f / (SR * 0.0012f));
  const size_t latency = 240;
  Stereo want = in;
  std::vector<float> dl(latency, 0.0f), dr(latency, 0.0f), window(latency, 1.0f);
  float gain = 1.0f;
  size_t pos = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const float xl = in.left[i] * input_gain, xr = in.right[i] * input_gain;
    const float p = std::max(std::fabs(xl), std::fabs(xr));
    window[pos] = p > ceiling ? ceiling / p : 1.0f;
    const float target = std::min(1.0f, *std::min_element(window.begin(), window.end()));
    const float c = target < gain ? attack : release;
    gain = target + c * (gain - target);
    const float d_l = dl[pos], d_r = dr[pos];
    dl[pos] = xl;
    dr[pos] = xr;
    pos = (pos + 1) % latency;
    const float applied = std::min(gain, target);
    want.left[i] = std::clamp(d_l * applied, -ceiling, ceiling);
    want.right[i] = std::clamp(d_r * applied, -ceiling, ceiling);
  }
  return want;
}

// Output frames further than `tolerance` from the straightforward form's, for each block size.
void expect_full_rescan(const Stereo& in, float gain_db, float ceiling_db, float release_ms, float tolerance,
                        const char* what) {
  const Stereo want = limited_by_full_rescan(in, gain_db, ceiling_db, release_ms);
  for (size_t block : {1, 17, 64, 239, 240, 256, 1000}) {
    Limiter l;
    l.prepare(SR, 1024);
    l.set_params({{"gain_db", gain_db}, {"ceiling_db", ceiling_db}, {"release_ms", release_ms}});
    Stereo got = in;
    run(l, got, SR, block);
    size_t mismatches = 0;
    for (size_t i = 0; i < in.size(); ++i)
      mismatches += !(std::fabs(got.left[i] - want.left[i]) <= tolerance) ||
                    !(std::fabs(got.right[i] - want.right[i]) <= tolerance);
    EXPECT_EQ(mismatches, 0u) << what << ", blocks of " << block;
  }
}

TEST(Limiter, OutputMatchesAFullRescanOfTheWindow) {
  const size_t frames = 30000;
  Stereo in{pink_noise(21, frames, 2.0), pink_noise(22, frames, 1.0)};
  for (size_t i = 0; i < frames; ++i) in.left[i] *= (i / 3000) % 2 ? 1.0f : 0.2f;
  expect_full_rescan(in, 3.0f, -3.0f, 50.0f, 0.0f, "pink noise");
}

// Stretches under the ceiling shorter than, as long as and longer than the look-ahead between
// single peaks and loud bursts: the window empties and fills again, the gain recovers part way or
// to rest, and a new peak arrives just as the window holds only ones. The follower may take its
// steps in pairs with fused multiply-adds and 1 - c rounded, which moves a recovering gain by up to
// about 1e-5 of itself, far less than a wrong target would.
TEST(Limiter, QuietStretchesMatchAFullRescanOfTheWindow) {
  Stereo in{pink_noise(31, 40000, 0.3), pink_noise(32, 40000, 0.3)};
  size_t at = 1000;
  for (size_t gap : {100, 239, 240, 241, 500, 3000, 6000, 1, 240}) {
    in.left[at] = 1.5f;  // a single peak
    at += gap;
    for (size_t i = 0; i < 700 && at + i < in.size(); ++i) in.right[at + i] *= 4.0f;  // a burst
    at += 700 + gap;
  }
  for (float release : {10.0f, 120.0f})
    expect_full_rescan(in, 0.0f, -1.0f, release, 2e-5f, "peaks between quiet stretches");
}

// The tap: input, output and gain-reduction traces, and the five meters from the loudness meter.
TEST(Limiter, TracesAndMeters) {
  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({{"ceiling_db", -6.0}});
  auto tap = l.tap();
  // Before 100 ms of audio the loudness meters read -120.
  Stereo first = stereo(sine(1000.0, SR, 4799, 0.1));
  run(l, first, SR, 4799);
  EXPECT_EQ(meter(l, Limiter::METER_MOMENTARY), -120.0f);
  EXPECT_EQ(meter(l, Limiter::METER_SHORT_TERM), -120.0f);
  // A -20 dBFS tone on both channels for a second: about -20 LUFS and -20 dBTP.
  Stereo tone = stereo(sine(1000.0, SR, 48000, 0.1));
  run(l, tone, SR, 256);
  EXPECT_NEAR(meter(l, Limiter::METER_MOMENTARY), -20.0f, 0.1f);
  EXPECT_NEAR(meter(l, Limiter::METER_SHORT_TERM), -20.0f, 0.1f);
  EXPECT_NEAR(meter(l, Limiter::METER_TRUE_PEAK), -20.0f, 0.1f);
  EXPECT_NEAR(meter(l, Limiter::METER_TRUE_PEAK_MAX), -20.0f, 0.1f);
  EXPECT_EQ(meter(l, Limiter::METER_REDUCTION), 0.0f);
  // A loud stretch: every sample at 1.0 into a ceiling of -6 dB takes 6 dB off.
  Stereo loud = stereo(steady(9600, 1.0f));
  run(l, loud, SR, 256);
  EXPECT_NEAR(meter(l, Limiter::METER_REDUCTION), 6.0f, 1e-4f);
  std::vector<float> last(2);
  tap->ring(Limiter::TRACE_INPUT).latest(last);
  EXPECT_EQ(last[1], 1.0f);
  tap->ring(Limiter::TRACE_OUTPUT).latest(last);
  EXPECT_NEAR(last[1], 0.501187f, 1e-5f);
  tap->ring(Limiter::TRACE_REDUCTION).latest(last);
  EXPECT_NEAR(last[1], 6.0f, 1e-4f);
  EXPECT_EQ(tap->ring(Limiter::TRACE_INPUT).written(), (4799 + 48000 + 9600) / 400u);
  // Then silence: once the delay has emptied the maximum stays, the live peak falls 20 dB per
  // second, and the loudness goes to -120.
  Stereo silence = stereo(std::vector<float>(480, 0.0f));
  run(l, silence, SR, 480);
  const float max_db = meter(l, Limiter::METER_TRUE_PEAK_MAX);
  EXPECT_GT(max_db, -6.1f);
  silence = stereo(std::vector<float>(48000 * 4, 0.0f));
  run(l, silence, SR, 480);
  EXPECT_EQ(meter(l, Limiter::METER_TRUE_PEAK_MAX), max_db);
  EXPECT_NEAR(meter(l, Limiter::METER_TRUE_PEAK), max_db - 80.0f + 0.2f, 0.3f);
  EXPECT_EQ(meter(l, Limiter::METER_MOMENTARY), -120.0f);
  EXPECT_EQ(meter(l, Limiter::METER_SHORT_TERM), -120.0f);
}

// Limiting hard at blocks that do not divide the trace period, the audio is the same to the bit
// whether a reader holds the tap or not; and a reader that arrives later sees meters that start
// with it, not with what passed unread before.
TEST(Limiter, SoundsTheSameReadOrNotAndMetersStartWithTheReader) {
  const ParamMap loud_in = {{"gain_db", 18.0}};
  const Stereo input = stereo(mix(sine(300.0, SR, 24000, 0.5), pink_noise(3, 24000, 0.3)));
  for (const size_t block : {size_t{1}, size_t{37}, size_t{1000}}) {
    Stereo out[2] = {input, input};
    for (int read = 0; read < 2; ++read) {
      Limiter l;
      l.prepare(SR, 1024);
      l.set_params(loud_in);
      if (!read) l.tap()->drop_reader();  // the standing reader reads the other
      run(l, out[read], SR, block);
    }
    EXPECT_EQ(out[0].left, out[1].left) << block;
    EXPECT_EQ(out[0].right, out[1].right) << block;
    EXPECT_LT(largest_magnitude(out[0]), ceiling_of(-1.0) * 1.0001f);
  }

  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({});
  l.tap()->drop_reader();
  Stereo loud = stereo(steady(9600, 1.0f));
  run(l, loud, SR, 256);
  Stereo silence = stereo(std::vector<float>(4800, 0.0f));
  run(l, silence, SR, 256);  // the look-ahead empties
  EXPECT_EQ(meter(l, Limiter::METER_TRUE_PEAK_MAX), 0.0f) << "unread meters stay as they were";
  plenvor::dsp::TapReader reader(l.tap());
  Stereo tone = stereo(sine(1000.0, SR, 48000, 0.1));
  run(l, tone, SR, 256);
  EXPECT_NEAR(meter(l, Limiter::METER_TRUE_PEAK_MAX), -20.0f, 0.1f);
  EXPECT_NEAR(meter(l, Limiter::METER_MOMENTARY), -20.0f, 0.1f);
  EXPECT_NEAR(meter(l, Limiter::METER_SHORT_TERM), -20.0f, 0.1f);
  EXPECT_NEAR(meter(l, Limiter::METER_REDUCTION), 0.0f, 1e-3f);  // the gain has recovered
}

// An empty block changes no sample, lets no time pass for the live peak and refreshes the meters.
TEST(Limiter, EmptyBlockRefreshesTheMeters) {
  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({});
  Stereo tone = stereo(sine(1000.0, SR, 9600, 0.5));
  run(l, tone, SR, 256);
  std::vector<float> before;
  for (size_t m = 0; m < 5; ++m) before.push_back(meter(l, m));
  for (size_t m = 0; m < 5; ++m) l.tap()->set_meter(m, 999.0f);
  std::vector<float> none;
  l.process(none, none, {});
  for (size_t m = 0; m < 5; ++m) {
    if (m != Limiter::METER_TRUE_PEAK) {
      EXPECT_EQ(meter(l, m), before[m]) << m;
    }
  }
  // The live peak shows the fall of the last 128-frame block, and an empty block adds none.
  EXPECT_NEAR(meter(l, Limiter::METER_TRUE_PEAK), before[1] - 20.0f * 128.0f / SR, 1e-4f);
  const float live = meter(l, Limiter::METER_TRUE_PEAK);
  l.process(none, none, {});
  EXPECT_EQ(meter(l, Limiter::METER_TRUE_PEAK), live);
}

TEST(Limiter, ResetEmptiesTheLookAheadAndTheMeters) {
  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({});
  Stereo loud = stereo(steady(4800, 1.0f));
  run(l, loud, SR, 256);
  l.reset();
  EXPECT_EQ(l.latency(), 240u);
  Stereo silence = stereo(std::vector<float>(480, 0.0f));
  run(l, silence, SR, 480);
  EXPECT_EQ(largest_magnitude(silence), 0.0f) << "nothing left in the delay";
  EXPECT_EQ(meter(l, Limiter::METER_REDUCTION), 0.0f);
  EXPECT_NEAR(meter(l, Limiter::METER_TRUE_PEAK_MAX), -180.0f, 1e-3f);
  EXPECT_EQ(meter(l, Limiter::METER_MOMENTARY), -120.0f);
  // And it limits as a fresh one does.
  Limiter fresh;
  fresh.prepare(SR, 1024);
  fresh.set_params({});
  Stereo a = stereo(sine(300.0, SR, 4800, 1.0)), b = a;
  run(l, a, SR, 256);
  run(fresh, b, SR, 256);
  EXPECT_EQ(a.left, b.left);
}

// A NaN leaves as silence and an infinity as the ceiling, each for its own frame only; neither
// pulls the gain down for the frames around it.
TEST(Limiter, NonFiniteInputCostsOnlyItsMoment) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Stereo clean = stereo(sine(500.0, SR, 9600, 0.5)), spoiled = clean;
    spoiled.left[3000] = spoiled.right[3000] = bad;
    Limiter a, b;
    for (Limiter* l : {&a, &b}) {
      l->prepare(SR, 1024);
      l->set_params({});
    }
    run(a, clean, SR, 256);
    run(b, spoiled, SR, 256);
    const float expected = std::isnan(bad) ? 0.0f : ceiling_of(-1.0);
    EXPECT_EQ(spoiled.left[3240], expected) << bad;
    EXPECT_EQ(spoiled.right[3240], expected) << bad;
    size_t differ = 0;
    for (size_t i = 0; i < clean.size(); ++i) differ += i != 3240 && spoiled.left[i] != clean.left[i];
    EXPECT_EQ(differ, 0u) << bad;
    EXPECT_TRUE(all_finite(spoiled.left)) << bad;
    EXPECT_NEAR(meter(b, Limiter::METER_MOMENTARY), meter(a, Limiter::METER_MOMENTARY), 0.05f) << bad;
  }
}

// A changed input gain glides over 5 ms instead of stepping; the first setting after prepare is
// taken at once.
TEST(Limiter, InputGainChangesGlide) {
  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({{"gain_db", -6.0}});
  Stereo first = stereo(std::vector<float>(480, 0.5f));
  run(l, first, SR, 480);
  EXPECT_NEAR(first.left[479], 0.5f * 0.501187f, 1e-6f) << "no glide from the construction's setting";
  l.set_params({{"gain_db", 0.0}});
  Stereo next = stereo(std::vector<float>(960, 0.5f));
  run(l, next, SR, 64);
  // Output frame i carries input frame i - 240: the glide shows from frame 240 of this call on.
  EXPECT_NEAR(next.left[240], 0.5f * 0.501187f, 0.01f);
  float largest_step = 0.0f;
  for (size_t i = 241; i < next.size(); ++i)
    largest_step = std::max(largest_step, next.left[i] - next.left[i - 1]);
  EXPECT_LT(largest_step, 0.25f / 200.0f) << "spread over about 240 frames";
  EXPECT_NEAR(next.left.back(), 0.5f, 1e-6f);
}

TEST(Limiter, AudioThreadOperationsDoNotAllocate) {
  Limiter l;
  l.prepare(SR, 1024);
  l.set_params({});
  const ParamMap params{{"gain_db", 12.0}, {"ceiling_db", -3.0}, {"release_ms", 40.0}};
  Stereo s = stereo(sine(200.0, SR, 2048, 1.0));
  EXPECT_NO_ALLOC({
    l.set_params(params);
    l.process(s.left, s.right, {});
    l.reset();
    l.process(std::span(s.left).first(0), std::span(s.right).first(0), {});
  });
}

}  // namespace
