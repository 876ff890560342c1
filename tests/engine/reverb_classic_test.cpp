// The classic network and its low cut run a whole run of frames at a time against the same network
// stepped frame by frame, and the reverb's run-wise passes against blocks of a single frame.
#include "dsp/space/reverb_classic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/flush.h"
#include "dsp/space/reverb.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::Biquad;
using plenvor::dsp::FilterKind;
using plenvor::dsp::flush_small;
using plenvor::dsp::ParamMap;
using namespace plenvor::dsp::space;
using namespace plenvor::test;

// One frame of the network as its definition reads: each comb reads, damps and writes back the
// feed plus its damped state; the all-passes then run in series on the side's sum, and the side's
// low cut follows.
void step_frame(Classic& net, Biquad* low_cut, float x, float room, float damp, float& left, float& right) {
  float sums[2] = {0.0f, 0.0f};
  for (int c = 0; c < 2; ++c) {
    for (Comb& comb : net.combs[c]) {
      const float o = comb.line[comb.at];
      comb.state = flush_small(o * (1.0f - damp) + comb.state * damp);
      comb.line[comb.at] = flush_small(x + comb.state * room);
      comb.at = (comb.at + 1) % comb.line.size();
      sums[c] += o;
    }
    for (Allpass& ap : net.allpasses[c]) {
      const float o = ap.line[ap.at];
      ap.line[ap.at] = flush_small(sums[c] + 0.5f * o);
      sums[c] = o - sums[c];
      ap.at = (ap.at + 1) % ap.line.size();
    }
  }
  left = low_cut[0].tick(sums[0]), right = low_cut[1].tick(sums[1]);
}

TEST(ReverbClassic, RunsMatchFrameByFrame) {
  // At 8 kHz the shortest all-pass (41 samples) is shorter than a run: the run is taken in steps.
  for (float rate : {8000.0f, 48000.0f}) {
    Classic runs = build_classic(rate), frames = build_classic(rate);
    Biquad run_cuts[2], frame_cuts[2];
    for (Biquad* cut : {&run_cuts[0], &run_cuts[1], &frame_cuts[0], &frame_cuts[1]})
      cut->set(FilterKind::HighPass, rate, 200.0f, 0.707f, 0.0f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const size_t lengths[] = {1, 3, 64, 17, 64, 64, 40, 2, 64};
    double worst = 0.0, peak = 0.0;
    for (size_t round = 0; round < 60; ++round) {
      for (size_t n : lengths) {
        // Bursts with silences between them, so that the tail also decays on its own.
        std::vector<float> x(n), l(n), r(n);
        for (float& v : x) v = round % 4 == 0 ? noise(rng) : 0.0f;
        const float damp = round < 30 ? 0.16f : 0.0f, room = round < 30 ? 0.868f : 0.98f;
        classic_run(runs, x.data(), n, room, damp, run_cuts, l.data(), r.data());
        for (size_t i = 0; i < n; ++i) {
          float fl, fr;
          step_frame(frames, frame_cuts, x[i], room, damp, fl, fr);
          worst = std::max({worst, std::fabs(double(fl) - l[i]), std::fabs(double(fr) - r[i])});
          peak = std::max({peak, std::fabs(double(fl)), std::fabs(double(fr))});
        }
      }
    }
    EXPECT_GT(peak, 0.1) << rate;
    EXPECT_LE(worst, 1e-6 * peak) << rate;
  }
}

// Blocks of one frame against whole blocks: the pre-delay shorter and longer than a run, a switch
// into classic in the middle of a block, and settings that glide. (A switch out of classic is left
// out: the new network's modulation starts with the next block, so it depends on the blocks.)
TEST(ReverbClassic, BlockSizeDoesNotChangeTheOutput) {
  const ParamMap cases[] = {
      {{"algo", 1}, {"predelay_ms", 0}, {"mix", 1}},
      {{"algo", 1}, {"duck", 1}, {"high_cut", 6000}, {"width", 0.3}},
  };
  for (const ParamMap& params : cases) {
    auto render = [&](size_t block) {
      Reverb r = prepared<Reverb>(params, 48000.0f);
      Stereo s = stereo(sine(330, 48000.0f, 24000, 0.5));
      for (size_t i = 0; i < s.size(); i += 7) s.right[i] = -s.right[i];  // the sides differ
      std::vector<float> out;
      for (size_t part = 0; part < 4; ++part) {
        ParamMap changed = params;
        if (part >= 1) changed["algo"] = 0;
        if (part >= 2) changed["size"] = 0.95, changed["width"] = 0.8, changed["mix"] = 0.5;
        if (part == 3) changed["duck"] = 0, changed["damping"] = 0;
        r.set_params(changed);
        Stereo piece = s;
        run(r, piece, 48000.0f, block);
        out.insert(out.end(), piece.left.begin(), piece.left.end());
        out.insert(out.end(), piece.right.begin(), piece.right.end());
      }
      return out;
    };
    const auto whole = render(4096), single = render(1), odd = render(3);
    ASSERT_EQ(whole.size(), single.size());
    for (size_t i = 0; i < whole.size(); ++i) {
      ASSERT_NEAR(single[i], whole[i], 1e-6f * (1.0f + std::fabs(whole[i]))) << i;
      ASSERT_NEAR(odd[i], whole[i], 1e-6f * (1.0f + std::fabs(whole[i]))) << i;
    }
  }
}

}  // namespace
