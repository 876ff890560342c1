// The halftime and stutter effect: what each mode plays (measured pitch, exact repeats, the
// reversed slice), its crossfades, its windows and pattern, and the interpolated reads against
// numpy's Catmull-Rom on a chirp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/tap.h"
#include "dsp/vocal_rhythm/halftime.h"
#include "support/alloc_guard.h"
#include "support/fft_power.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::vocal_rhythm::halftime::Halftime;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

// Runs the signal through with the transport playing from sample 0 at `bpm`, in blocks of `block`.
void play(Halftime& h, Stereo& s, double bpm = 120.0, size_t block = 256) {
  ProcessCtx ctx;
  ctx.bpm = bpm;
  ctx.playing = true;
  for (size_t at = 0; at < s.size(); at += block) {
    const size_t n = std::min(block, s.size() - at);
    ctx.position = at;
    h.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
  }
}

std::vector<float> noise(size_t frames, uint32_t seed = 5) {
  std::vector<float> v(frames);
  for (auto& x : v) {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    x = float(int32_t(seed)) / 2147483648.0f * 0.5f;
  }
  return v;
}

float peak(std::span<const float> x) {
  float most = 0.0f;
  for (float v : x) most = std::fmax(most, std::fabs(v));
  return most;
}

// Largest step between neighbouring samples over [from, to).
float largest_step(const std::vector<float>& x, size_t from, size_t to) {
  float most = 0.0f;
  for (size_t i = from + 1; i < to; ++i) most = std::fmax(most, std::fabs(x[i] - x[i - 1]));
  return most;
}

TEST(Halftime, HalftimePlaysTheWindowAnOctaveDown) {
  // 4 beats at 120 BPM: a 2 s window whose first second plays at half speed.
  Halftime h = prepared<Halftime>({});
  Stereo s = stereo(sine(440, SR, size_t(2 * SR), 0.5));
  play(h, s);
  const std::vector<float> part(s.left.begin() + 4800, s.left.begin() + 4800 + 65536);
  const Spectrum spec = spectrum(part, 65536, SR);
  EXPECT_NEAR(spec.peak_hz(50, 2000), 220.0, 0.5);
  EXPECT_LT(spec.band_power(400, 480), spec.band_power(200, 240) * 1e-4) << "no 440 Hz left";
}

TEST(Halftime, StutterRepeatsItsFirstSliceExactly) {
  // A quarter-beat slice at 120 BPM is 6000 samples; between the crossfades after each jump the
  // window's first 6000 input samples repeat exactly.
  Halftime h = prepared<Halftime>({{"mode", 1}});
  const auto in = noise(size_t(2 * SR));
  Stereo s = stereo(in);
  play(h, s);
  const size_t fade = size_t(0.004 * SR);
  size_t compared = 0;
  for (size_t t = 6000; t < 96000; ++t) {
    if (t % 6000 < fade) continue;
    ASSERT_NEAR(s.left[t], in[t % 6000], 1e-6) << t;  // in + (wet - in): within rounding
    ++compared;
  }
  EXPECT_GT(compared, 80000u);
}

TEST(Halftime, ReverseRightAfterResetReadsTheOldestSampleThenPlaysSlicesBackwards) {
  Halftime h = prepared<Halftime>({{"mode", 2}, {"smooth_ms", 1}});
  const auto in = noise(24000);
  Stereo s = stereo(in);
  play(h, s);
  for (size_t t = 0; t < 6000; ++t) ASSERT_NEAR(s.left[t], in[0], 1e-6) << t;
  for (size_t j = 48; j < 6000; ++j) ASSERT_NEAR(s.left[6000 + j], in[5999 - j], 1e-6) << j;
  for (size_t j = 48; j < 6000; ++j) ASSERT_NEAR(s.left[12000 + j], in[11999 - j], 1e-6) << j;
}

TEST(Halftime, JumpsAndModeChangesCrossfadeWithoutAClick) {
  // A low sine is smooth: the biggest step between samples is about 2 pi f / rate times its
  // amplitude. The jumps of stutter, reverse and tape stop, window starts and a mode change in the
  // middle of a window stay within a few times that.
  const double hz = 100, amp = 0.5;
  const float smooth_step = float(2 * M_PI * hz / SR * amp);
  for (int from = 0; from < 4; ++from) {
    for (int to = 0; to < 4; ++to) {
      Halftime h = prepared<Halftime>({{"mode", double(from)}, {"length_beats", 1}});
      Stereo s = stereo(sine(hz, SR, size_t(3 * SR), amp));
      Stereo first{{s.left.begin(), s.left.begin() + 60000}, {s.right.begin(), s.right.begin() + 60000}};
      play(h, first);
      h.set_params({{"mode", double(to)}, {"length_beats", 1}});
      ProcessCtx ctx;
      ctx.playing = true;
      ctx.bpm = 120;
      std::vector<float> out = first.left;
      for (size_t at = 60000; at < s.size(); at += 256) {
        const size_t n = std::min<size_t>(256, s.size() - at);
        ctx.position = at;
        h.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
        out.insert(out.end(), s.left.begin() + at, s.left.begin() + at + n);
      }
      EXPECT_LT(largest_step(out, 1000, out.size()), 4.0f * smooth_step) << from << " to " << to;
    }
  }
}

TEST(Halftime, TapeStopComesToAHaltAtTheWindowsEnd) {
  Halftime h = prepared<Halftime>({{"mode", 3}, {"length_beats", 1}});  // 24000-sample windows
  Stereo s = stereo(sine(300, SR, 72000, 0.5));
  play(h, s);
  // The last millisecond of a window: rate and gain near 0.
  EXPECT_LT(peak(std::span(s.left).subspan(24000 - 48, 48)), 0.01f);
  // A window later the next one has taken over again at full level.
  EXPECT_GT(peak(std::span(s.left).subspan(24000 + 480, 960)), 0.45f);
}

TEST(Halftime, UnaffectedWindowsAndMixZeroPassTheInput) {
  struct Case {
    ParamMap params;
    std::vector<int> affected;  // windows of 4 beats (96000 samples) whose output is not the input
  };
  const Case cases[] = {
      {{{"mix", 0}}, {}},
      {{{"active", 0}}, {}},
      {{{"pattern", 128}, {"length_beats", 0.25}}, {7}},  // 6000-sample windows: only the eighth
  };
  for (const Case& c : cases) {
    Halftime h = prepared<Halftime>(c.params);
    const size_t window = c.params.count("length_beats") ? 6000 : 96000;
    const auto in = noise(window * 9);
    Stereo s = stereo(in);
    play(h, s);
    for (int w = 0; w < 9; ++w) {
      const bool expect_changed = std::find(c.affected.begin(), c.affected.end(), w) != c.affected.end();
      // From 100 ms after the start (the 5 ms glide lands within 1e-7) or 1000 samples into a short window.
      const size_t from = w * window + (w == 0 ? 4800 : 0) + (window == 6000 ? 1000 : 0);
      const size_t to = (w + 1) * window;
      size_t same = 0;
      for (size_t t = from; t < to; ++t) same += s.left[t] == in[t];
      if (expect_changed) {
        EXPECT_LT(same, (to - from) / 10) << "window " << w;
      } else if (w != 8 || window != 6000) {  // the ninth window fades back from the eighth
        EXPECT_EQ(same, to - from) << "window " << w;
      }
    }
  }
}

TEST(Halftime, LongWindowsAreCapped) {
  Halftime h = prepared<Halftime>({{"length_beats", 8}});
  Stereo s = stereo(std::vector<float>(256, 0.1f));
  play(h, s, 40.0);
  const double cap = 0.45 * double(h.history_length() - 1);
  EXPECT_EQ(h.history_length(), 524288u);
  EXPECT_EQ(h.tap()->meter(Halftime::METER_CAPPED), 1.0f);
  EXPECT_NEAR(h.tap()->meter(Halftime::METER_LENGTH), cap / SR, 1e-5);
  h.set_params({{"length_beats", 4}});
  play(h, s, 120.0);
  EXPECT_EQ(h.tap()->meter(Halftime::METER_CAPPED), 0.0f);
}

TEST(Halftime, ATransportJumpStartsANewWindowAtOnce) {
  Halftime h = prepared<Halftime>({{"mode", 1}});
  Stereo s = stereo(noise(48000));
  play(h, s);
  // Jump to beat 6 (the middle of the second window): the window starts 2 beats back, so its
  // head sits halfway in.
  ProcessCtx ctx;
  ctx.playing = true;
  ctx.bpm = 120;
  ctx.position = 144000;
  Stereo more = stereo(noise(256, 9));
  h.process(more.left, more.right, ctx);
  EXPECT_NEAR(h.tap()->meter(Halftime::METER_PHASE), 0.5 + 255.0 / 96000, 1e-6);
  EXPECT_EQ(h.tap()->meter(Halftime::METER_STEP), 1.0f);
}

TEST(Halftime, CatmullRomReadsMatchNumpyOnAChirp) {
  const auto rows = golden_rows("halftime_catmull_rom.csv");
  ASSERT_GT(rows.size(), 100u);
  const double f0 = rows[0][0], f1 = rows[0][1], seconds = rows[0][2];
  std::vector<float> chirp(size_t(seconds * SR));
  for (size_t n = 0; n < chirp.size(); ++n) {
    const double t = double(n) / SR;
    chirp[n] = float(std::sin(2 * M_PI * (f0 * t + (f1 - f0) / (2 * seconds) * t * t)));
  }
  Halftime h = prepared<Halftime>({{"active", 0}});
  const double base = double(h.write_position());
  Stereo s = stereo(chirp);
  play(h, s);
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto v = h.read(base + rows[r][0]);
    ASSERT_NEAR(v.left, rows[r][1], 2e-6) << rows[r][0];
    ASSERT_EQ(v.left, v.right);
  }
  // Outside what can be read, and not a number: held to the ends.
  EXPECT_EQ(h.read(0.0).left, chirp[0]);
  EXPECT_EQ(h.read(NAN).left, chirp[0]);
}

// A burst of 1e30 (with an infinity and a NaN in it) is replayed later by halftime, stutter and
// reverse, but held to +24 dBFS like what the other time effects keep: from 100 ms after it the
// output is finite and no louder than that. (A window of 4 beats at 120 BPM is 96000 samples, a
// slice 6000: halftime replays a moment twice as far into its window, stutter repeats the first
// slice, reverse plays each slice backwards during the next; tape stop passes the burst only once.)
TEST(Halftime, ABurstIsReplayedNoLouderThanTheMemoryLimit) {
  const float bound = std::pow(10.0f, 24.0f / 20.0f);
  constexpr size_t BURST = 32, SETTLE = 4800;
  const struct {
    int mode;
    size_t burst_at;
    bool replayed;
  } rows[] = {{0, 12011, true}, {1, 3011, true}, {2, 3011, true}, {3, 3011, false}};
  for (const auto& r : rows) {
    Halftime h = prepared<Halftime>({{"mode", r.mode}});
    Stereo s = stereo(sine(230, SR, size_t(4 * SR), 0.5));
    for (auto* ch : {&s.left, &s.right}) std::fill_n(ch->begin() + r.burst_at, BURST, r.mode % 2 ? -1e30f : 1e30f);
    s.left[r.burst_at + 3] = INFINITY;
    s.right[r.burst_at + 5] = NAN;
    play(h, s);
    const size_t settled = r.burst_at + BURST + SETTLE;
    size_t not_finite = 0;
    for (const auto* ch : {&s.left, &s.right})
      for (size_t i = settled; i < ch->size(); ++i) not_finite += !std::isfinite((*ch)[i]);
    EXPECT_EQ(not_finite, 0u) << "mode " << r.mode;
    const float after = std::max(peak(std::span(s.left).subspan(settled)), peak(std::span(s.right).subspan(settled)));
    EXPECT_LE(after, bound) << "mode " << r.mode << ": " << 20 * std::log10(after) << " dBFS";
    if (r.replayed) {
      EXPECT_GT(after, 4.0f) << "mode " << r.mode << ": the burst is replayed";
    }
  }
}

TEST(Halftime, NoAllocationOnTheAudioThread) {
  Halftime h = prepared<Halftime>({{"mode", 1}});
  Stereo s = stereo(noise(48000));
  const ParamMap params = {{"mode", 3}};
  EXPECT_NO_ALLOC(play(h, s));
  EXPECT_NO_ALLOC(h.set_params(params));
  EXPECT_NO_ALLOC(h.reset());
}

}  // namespace
