#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "dsp/modfx/clock.h"
#include "dsp/modfx/flanger.h"
#include "dsp/modfx/phaser.h"
#include "dsp/modfx/tremolo.h"
#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::dsp::modfx;
using namespace plenvor::test;

std::vector<float> impulse_response(plenvor::dsp::Processor& p, float sr, size_t n) {
  Stereo s = stereo(std::vector<float>(n));
  s.left[0] = s.right[0] = 1.0f;
  run(p, s, sr);
  return s.left;
}

double magnitude(const std::vector<float>& ir, double f, double sr) {
  std::complex<double> sum = 0.0;
  for (size_t i = 0; i < ir.size(); ++i)
    sum += double(ir[i]) * std::polar(1.0, -2.0 * M_PI * f * double(i) / sr);
  return std::abs(sum);
}

// The deepest point of the response within +-1 % of `near`, on a 0.05 % grid.
double deepest(const std::vector<float>& ir, double near, double sr) {
  double best_f = near, best = 1e9;
  for (double k = -20; k <= 20; ++k) {
    const double f = near * (1.0 + k / 2000.0);
    const double m = magnitude(ir, f, sr);
    if (m < best) best = m, best_f = f;
  }
  return best_f;
}

TEST(Clock, NoteNames) {
  const std::pair<double, const char*> cases[] = {
      {0.125, "1/32"},      {0.252, "1/16"}, {1.0 / 3.0, "1/8 T"}, {0.5, "1/8"},      {0.75, "1/8 D"},
      {2.0 / 3.0, "1/4 T"}, {1, "1/4"},      {1.5, "1/4 D"},       {2, "1/2"},        {4, "1 bar"},
      {8, "2 bars"},        {16, "4 bars"},  {0.26, "0.26 beats"}, {3, "3.00 beats"}, {0.0, "0.00 beats"}};
  for (auto [beats, text] : cases) EXPECT_EQ(note_name(beats), text) << beats;
}

TEST(Clock, SyncedFollowsTheSongAndFloorsTheTempo) {
  ProcessCtx ctx;
  ctx.playing = true;
  ctx.bpm = 10;  // runs as 20 BPM: a third of a beat per second
  ctx.position = 48000;
  Clock c;
  const ClockBlock b = c.block(ctx, 480, 48000.0f, 1.0f, 1.0f);
  EXPECT_NEAR(b.start, 1.0 / 3.0, 1e-9);
  EXPECT_NEAR(b.step * 48000.0, 1.0 / 3.0, 1e-9);
  EXPECT_NEAR(b.rate_hz, 1.0f / 3.0f, 1e-6);
  // Stopped: it runs on from where it was.
  ctx.playing = false;
  ctx.position = 0;
  const ClockBlock stopped = c.block(ctx, 480, 48000.0f, 1.0f, 1.0f);
  EXPECT_NEAR(stopped.start, 1.0 / 3.0 + 480 * b.step, 1e-9);
}

TEST(Clock, FreeRateChangeKeepsThePhase) {
  Clock c;
  ProcessCtx ctx;
  c.block(ctx, 12000, 48000.0f, 1.0f, 0.0f);  // a quarter cycle at 1 Hz
  const ClockBlock faster = c.block(ctx, 100, 48000.0f, 3.0f, 0.0f);
  EXPECT_NEAR(faster.start, 0.25, 1e-7);  // the rates are single precision
  EXPECT_NEAR(c.phase, 0.25 + 300.0 / 48000.0, 1e-7);
}

TEST(Phaser, NotchesWhereFirstOrderAllPassTheoryPutsThem) {
  const auto rows = golden_rows("phaser_notches.csv");
  ASSERT_GE(rows.size(), 10u);
  for (const auto& r : rows) {
    const float sr = float(r[2]);
    Phaser p = prepared<Phaser>(
        {{"stages", r[0]}, {"center_hz", r[1]}, {"depth", 0}, {"feedback", 0}, {"mix", 0.5}}, sr);
    const auto ir = impulse_response(p, sr, 1 << 16);
    const double found = deepest(ir, r[3], sr);
    EXPECT_NEAR(found, r[3], r[3] * 0.0015) << r[0] << " stages at " << r[1] << " Hz";
    EXPECT_LT(to_db(magnitude(ir, r[3], sr)), -25.0) << r[0] << " stages, notch at " << r[3];
  }
}

TEST(Phaser, SweepStaysWithinItsRangeAndStageChangesFade) {
  // Depth 1 at the top centre: the all-pass frequency never passes 0.45 x the rate.
  Phaser p = prepared<Phaser>({{"center_hz", 4000}, {"depth", 1}, {"rate_hz", 10}}, 44100.0f);
  Stereo s = stereo(sine(300, 44100, 4416, 0.5));  // whole blocks of 16
  float highest = 0.0f, lowest = 1e9f;
  for (size_t at = 0; at < s.size(); at += 16) {
    p.process(std::span(s.left).subspan(at, 16), std::span(s.right).subspan(at, 16), ProcessCtx{});
    highest = std::max(highest, p.tap()->meter(Phaser::METER_FREQ));
    lowest = std::min(lowest, p.tap()->meter(Phaser::METER_FREQ));
  }
  EXPECT_FLOAT_EQ(highest, 0.45f * 44100.0f);
  EXPECT_NEAR(lowest, 4000.0f / std::pow(2.0f, 2.5f), 5.0f);

  // Stages 1 acts as 2 and 13 as 12; 6 -> 8 fades over 10 ms: no step in a steady tone.
  auto notch_of = [](double stages) {
    Phaser q = prepared<Phaser>({{"stages", stages}, {"center_hz", 2000}, {"depth", 0}, {"feedback", 0}});
    return impulse_response(q, 96000.0f, 4096);
  };
  EXPECT_EQ(notch_of(1), notch_of(2));
  EXPECT_EQ(notch_of(13), notch_of(12));
  Phaser f = prepared<Phaser>({{"stages", 6}, {"depth", 0}, {"feedback", 0}, {"mix", 1}});
  Stereo tone = stereo(sine(1000, 48000, 9600, 0.5));
  Stereo first{std::vector<float>(tone.left.begin(), tone.left.begin() + 4800),
               std::vector<float>(tone.right.begin(), tone.right.begin() + 4800)};
  run(f, first, 48000.0f);
  f.set_params({{"stages", 8}, {"depth", 0}, {"feedback", 0}, {"mix", 1}});
  Stereo second{std::vector<float>(tone.left.begin() + 4800, tone.left.end()),
                std::vector<float>(tone.right.begin() + 4800, tone.right.end())};
  run(f, second, 48000.0f);
  float step = std::fabs(second.left[0] - first.left.back());
  for (size_t i = 1; i < 960; ++i) step = std::max(step, std::fabs(second.left[i] - second.left[i - 1]));
  EXPECT_LT(step, 2 * M_PI * 1000 / 48000 * 0.5 * 1.1);  // the tone's own steepest slope
}

// The phaser sample by sample in double precision, straight from its definition: settled settings,
// a free sweep starting at phase 0, and a change of stage count (with its 10 ms crossfade) at frame
// `change`. At a non-finite input sample the chain's input is 0.
struct PhaserModel {
  double rate_hz = 0.4, depth = 0.7, feedback = 0.3, centre = 800, spread = 0.25, mix = 0.5;
  int stages = 6, changed_stages = 6;
  size_t change = 0;

  Stereo render(const Stereo& in, double sr) const {
    Stereo out = in;
    double last[2][13] = {}, fed[2] = {}, fade = 0.0;
    int count = stages, previous = stages;
    for (size_t i = 0; i < in.size(); ++i) {
      if (i == change && changed_stages != count) previous = count, count = changed_stages, fade = 1.0;
      fade = std::max(fade - 1.0 / (0.01 * sr), 0.0);
      const double p = std::fmod(double(i) * rate_hz / sr, 1.0);
      for (int c = 0; c < 2; ++c) {
        const double x = (c == 0 ? in.left : in.right)[i];
        const double q = p + spread * c - std::floor(p + spread * c);
        const double f =
            std::clamp(centre * std::exp2(2.5 * depth * std::sin(2 * M_PI * q - M_PI / 2)), 20.0, 0.45 * sr);
        const double t = std::tan(M_PI * f / sr), a = (t - 1) / (t + 1);
        double y[13];
        y[0] = std::isfinite(x) ? x + feedback * fed[c] : 0.0;
        for (int k = 1; k <= 12; ++k) y[k] = a * y[k - 1] + last[c][k - 1] - a * last[c][k];
        std::copy(y, y + 13, last[c]);
        fed[c] = (1 - fade) * y[count] + fade * y[previous];
        (c == 0 ? out.left : out.right)[i] = float((1 - mix) * x + mix * fed[c]);
      }
    }
    return out;
  }
};

// The processor against that model, for stage counts from 2 to 12, strong feedback either way, a
// stage change up and one down, in blocks of 1, 3, 256 and 4096 frames (so that the state carries
// across blocks and the stage change falls inside one), with one NaN input sample.
TEST(Phaser, MatchesTheSampleBySampleDefinitionAtEveryBlockSize) {
  struct Case {
    PhaserModel model;
    ParamMap before, after;
  };
  auto make = [](int stages, int changed, double feedback, double rate, double centre, double spread) {
    PhaserModel m;
    m.stages = stages, m.changed_stages = changed, m.feedback = feedback, m.rate_hz = rate;
    m.centre = centre, m.spread = spread / 360.0, m.depth = 1.0, m.change = 5000;
    ParamMap p = {{"stages", stages},    {"feedback", feedback}, {"rate_hz", rate},
                  {"center_hz", centre}, {"spread", spread},     {"depth", 1.0}};
    ParamMap q = p;
    q["stages"] = changed;
    return Case{m, p, q};
  };
  const Case cases[] = {make(2, 3, 0.9, 7, 300, 90), make(6, 8, 0.3, 0.4, 800, 90),
                        make(6, 6, -0.9, 10, 4000, 180), make(9, 5, 0.7, 2, 1500, 0),
                        make(12, 11, 0.9, 5, 2000, 45)};
  Stereo input = stereo(pink_noise(3, 12000, 0.5));
  for (size_t i = 0; i < input.size(); ++i) input.right[i] = input.left[(i * 7) % input.size()];
  input.left[777] = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : cases) {
    const Stereo expected = c.model.render(input, 48000.0);
    for (size_t block : {1, 3, 256, 4096}) {
      Phaser p = prepared<Phaser>(c.before);
      Stereo first{std::vector<float>(input.left.begin(), input.left.begin() + 5000),
                   std::vector<float>(input.right.begin(), input.right.begin() + 5000)};
      Stereo second{std::vector<float>(input.left.begin() + 5000, input.left.end()),
                    std::vector<float>(input.right.begin() + 5000, input.right.end())};
      run(p, first, 48000.0f, block);
      p.set_params(c.after);
      run(p, second, 48000.0f, block);
      double worst = 0.0;
      for (size_t i = 0; i < input.size(); ++i) {
        if (i == 777) continue;  // the NaN sample's own output
        const bool late = i >= 5000;
        const float l = late ? second.left[i - 5000] : first.left[i];
        const float r = late ? second.right[i - 5000] : first.right[i];
        worst = std::max(
            {worst, std::fabs(double(l) - expected.left[i]), std::fabs(double(r) - expected.right[i])});
      }
      EXPECT_LT(worst, 2e-5) << c.before.at("stages") << " -> " << c.after.at("stages")
                             << " stages, blocks of " << block;
    }
  }
}

TEST(Flanger, CombSpacingIsTheInverseOfTheDelay) {
  const auto rows = golden_rows("flanger_notches.csv");
  ASSERT_GE(rows.size(), 20u);
  double last_ms = -1, last_notch = 0;
  for (const auto& r : rows) {
    const float sr = float(r[1]);
    Flanger f = prepared<Flanger>({{"delay_ms", r[0]}, {"depth", 0}, {"feedback", 0}, {"mix", 0.5}}, sr);
    const auto ir = impulse_response(f, sr, 4096);
    const double found = deepest(ir, r[2], sr);
    EXPECT_NEAR(found, r[2], r[2] * 0.0015) << r[0] << " ms";
    if (r[0] == last_ms) {
      EXPECT_NEAR(found - last_notch, 1000.0 / r[0], 1000.0 / r[0] * 0.01) << r[0] << " ms";
    }
    last_ms = r[0];
    last_notch = found;
  }
}

TEST(Flanger, ThroughZeroDelaysTheDryAndReportsItsLatency) {
  for (float sr : {44100.0f, 48000.0f, 96000.0f}) {
    Flanger off = prepared<Flanger>({}, sr);
    EXPECT_EQ(off.latency(), 0u);
    Flanger dry = prepared<Flanger>({{"through_zero", 1}, {"mix", 0}, {"feedback", 0}}, sr);
    const uint32_t late = uint32_t(std::lround(0.01 * sr));
    EXPECT_EQ(dry.latency(), late) << sr;
    const auto ir = impulse_response(dry, sr, 2 * late);
    for (size_t i = 0; i < ir.size(); ++i)
      ASSERT_EQ(ir[i], i == late ? 1.0f : 0.0f) << sr << " Hz, frame " << i;
    // Where the sweep meets the delayed dry signal, the two cancel.
    Flanger met = prepared<Flanger>({{"through_zero", 1}, {"mix", 0.5}, {"depth", 0}, {"feedback", 0}}, sr);
    Stereo s = stereo(sine(700, sr, size_t(sr / 4), 0.5));
    run(met, s, sr);
    float loudest = 0.0f;
    for (float v : s.left) loudest = std::max(loudest, std::fabs(v));
    EXPECT_LT(loudest, 1e-6f) << sr;
  }
}

// Switched on while running, the through-zero amount glides to 1 and lands there exactly: nothing
// of the undelayed dry signal is left, not even the float step a glide can stall short by.
TEST(Flanger, ThroughZeroSwitchedOnSettlesExactly) {
  const float sr = 48000.0f;
  Flanger f = prepared<Flanger>({{"mix", 0}, {"feedback", 0}}, sr);
  f.set_params({{"through_zero", 1}, {"mix", 0}, {"feedback", 0}});
  Stereo glide = stereo(std::vector<float>(size_t(sr)));
  run(f, glide, sr);
  Stereo s = stereo(std::vector<float>(1024));
  s.left[0] = s.right[0] = 1.0f;
  run(f, s, sr);
  EXPECT_EQ(s.left[0], 0.0f);
  EXPECT_EQ(s.left[f.latency()], 1.0f);
}

// Runs of four frames at a time (blocks of 256) against the frame-by-frame form (blocks of 3, too
// short for a run of four): the same samples, with the sweep crossing the four-sample delay where
// the two forms meet, strong feedback, and through-zero mode. The clock's phase may round apart by
// a float step between block sizes, which moves a delay near 480 samples by a few millionths.
TEST(Flanger, RunsOfFourFramesMatchFrameByFrame) {
  const ParamMap cases[] = {
      {{"delay_ms", 0.2}, {"depth", 1}, {"feedback", 0.9}, {"rate_hz", 3}, {"spread", 90}},
      {{"delay_ms", 5}, {"depth", 0.5}, {"feedback", -0.7}},
      {{"through_zero", 1}, {"delay_ms", 0.15}, {"depth", 1}, {"feedback", 0.8}, {"rate_hz", 5}},
  };
  for (const ParamMap& params : cases) {
    const Stereo input = stereo(pink_noise(7, 24000, 0.5));
    Stereo whole = input, single = input;
    Flanger a = prepared<Flanger>(params), b = prepared<Flanger>(params);
    run(a, whole, 48000.0f, 256);
    run(b, single, 48000.0f, 3);
    for (size_t i = 0; i < input.left.size(); ++i) {
      ASSERT_NEAR(whole.left[i], single.left[i], 1e-4f) << "frame " << i;
      ASSERT_NEAR(whole.right[i], single.right[i], 1e-4f) << "frame " << i;
    }
  }
}

// A steady level through the tremolo: the gain swings between 1 and 1 - depth, with the synced
// period (beats x 60 / tempo) and phase 180 alternating the sides.
TEST(Tremolo, DepthAndSyncedPeriod) {
  const float sr = 48000.0f;
  struct Case {
    double beats, bpm, depth, shape;
  };
  for (auto c : {Case{1, 120, 0.6, 0}, Case{0.5, 90, 1.0, 1}, Case{2, 150, 0.3, 0}}) {
    Tremolo t =
        prepared<Tremolo>({{"sync", c.beats}, {"depth", c.depth}, {"shape", c.shape}, {"phase", 180}}, sr);
    const double period = c.beats * 60.0 / c.bpm;
    const size_t frames = size_t(3 * period * sr);
    Stereo s{std::vector<float>(frames, 1.0f), std::vector<float>(frames, 1.0f)};
    ProcessCtx ctx;
    ctx.bpm = c.bpm;
    ctx.playing = true;
    for (size_t at = 0; at < frames; at += 256) {
      const size_t n = std::min<size_t>(256, frames - at);
      ctx.position = at;
      t.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
    }
    const size_t one = size_t(period * sr);
    float top = 0.0f, bottom = 2.0f;
    size_t top_at = 0;
    for (size_t i = frames - one; i < frames; ++i) {
      if (s.left[i] > top) top = s.left[i], top_at = i;
      bottom = std::min(bottom, s.left[i]);
    }
    // The 2 ms gain smoothing rounds the triangle's corners by about its slope x 2 ms.
    const double rounding = c.shape == 1 ? 4.0 * c.depth / period * 0.002 : 0.0;
    EXPECT_NEAR(top, 1.0, 0.005 + rounding) << c.beats << " beats";
    EXPECT_NEAR(bottom, 1.0 - c.depth, 0.005 + rounding) << c.beats << " beats";
    // The wave tops at phase 0.5 of each cycle, a little later for the gain smoothing (2 ms).
    const double cycle_pos = std::fmod(double(top_at) / sr / period, 1.0);
    EXPECT_NEAR(cycle_pos, 0.5, 0.01 + 0.004 / period) << c.beats << " beats";
    // Auto-pan: the right side is at its bottom where the left is at its top.
    EXPECT_NEAR(s.right[top_at], 1.0 - c.depth, 0.01) << c.beats << " beats";
  }
}

TEST(Tremolo, SquareAtFullDepthIsSilentForHalfOfEachCycle) {
  const float sr = 48000.0f;
  Tremolo t = prepared<Tremolo>({{"rate_hz", 2}, {"depth", 1}, {"shape", 2}, {"smooth_ms", 2}}, sr);
  Stereo s{std::vector<float>(48000, 1.0f), std::vector<float>(48000, 1.0f)};
  run(t, s, sr);
  // Second half of the second cycle (0.75 s to 1 s), 20 ms after the edge: silence.
  for (size_t i = size_t(0.77 * sr); i < size_t(0.99 * sr); ++i) ASSERT_LT(s.left[i], 1e-4f) << i;
  // The corner is rounded by the 2 ms smoothing: about 1/e of the way after 2 ms.
  EXPECT_NEAR(s.left[size_t(0.75 * sr) + 96], std::exp(-1.0), 0.02);
}

}  // namespace
