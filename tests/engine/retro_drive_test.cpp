#include "dsp/color/retro/drive_cascade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <tuple>
#include <vector>

#include "dsp/color/retro/retro.h"

namespace {

using plenvor::dsp::BiquadLanes;
using plenvor::dsp::Lanes;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::color::Oversampler;
using namespace plenvor::dsp::color::retro;

struct Cascades {
  BiquadLanes up[Oversampler::SECTIONS], down[Oversampler::SECTIONS];
};

bool same_bits(Lanes a, Lanes b, int lanes) { return std::memcmp(&a, &b, sizeof(float) * lanes) == 0; }

// The wavefront through both cascades, and the joined form for short runs, against the sections run
// frame by frame: runs of every length from 1 to 32 (shorter than the wavefront's depth, longer, and
// the whole run), the state carried from run to run, noise from silence to far past full scale, and
// the curve gliding within runs. Every value each gives and every state it leaves must be bit for
// bit the same; the wavefront leaves lanes 2 and 3 of the sections as they were.
TEST(RetroDrive, CascadesGiveTheFrameByFrameFormBitForBit) {
  Oversampler left, right;
  left.set(2, 48000.0f);
  right.set(2, 44100.0f);  // the channels' lanes differ, so a lane mixed up shows
  struct Form {
    const char* name;
    void (*run)(BiquadLanes (&)[Oversampler::SECTIONS], BiquadLanes (&)[Oversampler::SECTIONS],
                const DriveCurve&, Lanes*, size_t);
    size_t shortest;
    bool leaves_lanes_2_and_3;  // the joined form runs them in its first and last frames, as frames do
    Cascades sections;
  };
  Form forms[] = {{"wavefront", drive_cascade, 1, true, {}},
                  {"joined", drive_joined, JOINED_SKEW + 1, false, {}}};
  Cascades frames;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int j = 0; j < Oversampler::SECTIONS; ++j) {
    frames.up[j].set_lane(0, left.up_sections[j]);
    frames.up[j].set_lane(1, right.up_sections[j]);
    frames.down[j].set_lane(0, left.down_sections[j]);
    frames.down[j].set_lane(1, right.down_sections[j]);
  }
  for (Form& f : forms) {
    f.sections = frames;
    for (int j = 0; j < Oversampler::SECTIONS; ++j)
      for (BiquadLanes* b : {&f.sections.up[j], &f.sections.down[j]}) b->s1[2] = u(rng), b->s2[3] = u(rng);
  }
  for (size_t n = 1; n <= DRIVE_MAX_FRAMES; ++n) {
    for (int pass = 0; pass < 3; ++pass) {
      const float loud = pass == 0 ? 0.0f : (pass == 1 ? 0.05f : 4.0f);
      float keep[DRIVE_MAX_FRAMES], bend[DRIVE_MAX_FRAMES], steep[DRIVE_MAX_FRAMES];
      Lanes in[DRIVE_MAX_FRAMES], want[DRIVE_MAX_FRAMES];
      const float from = 0.05f + 0.9f * (u(rng) + 1.0f) / 2, to = 0.05f + 0.9f * (u(rng) + 1.0f) / 2;
      for (size_t k = 0; k < n; ++k) {
        const float d = from + (to - from) * static_cast<float>(k) / static_cast<float>(n);
        keep[k] = 1.0f - d, steep[k] = 1.0f + 12.0f * d * d, bend[k] = d * 0.5f;
        in[k] = want[k] = Lanes{loud * u(rng), loud * u(rng), u(rng), u(rng)};
      }
      drive_frames(frames.up, frames.down, {keep, bend, steep}, want, n);
      for (Form& f : forms) {
        if (n < f.shortest) continue;
        const Cascades before = f.sections;
        Lanes got[DRIVE_MAX_FRAMES];
        std::copy(in, in + n, got);
        f.run(f.sections.up, f.sections.down, {keep, bend, steep}, got, n);
        for (size_t k = 0; k < n; ++k) {
          ASSERT_TRUE(same_bits(got[k], want[k], 2)) << f.name << ", run of " << n << ", frame " << k;
          if (f.leaves_lanes_2_and_3) {
            ASSERT_TRUE(got[k][2] == 0.0f && got[k][3] == 0.0f) << f.name;
          }
        }
        for (int j = 0; j < Oversampler::SECTIONS; ++j) {
          for (auto [mine, theirs, old] :
               {std::tuple{&f.sections.up[j], &frames.up[j], &before.up[j]},
                std::tuple{&f.sections.down[j], &frames.down[j], &before.down[j]}}) {
            ASSERT_TRUE(same_bits(mine->s1, theirs->s1, 2) && same_bits(mine->s2, theirs->s2, 2))
                << f.name << ", run of " << n << ", section " << j;
            if (f.leaves_lanes_2_and_3) {
              ASSERT_TRUE(std::memcmp(&mine->s1[2], &old->s1[2], 8) == 0 &&
                          std::memcmp(&mine->s2[2], &old->s2[2], 8) == 0)
                  << f.name << ": lanes 2 and 3 changed";
            }
          }
        }
      }
      if (n < JOINED_SKEW + 1) forms[1].sections = frames;  // the joined form starts where it can run
    }
  }
}

// Through the processor: blocks of one frame take every frame alone; longer blocks take runs where the
// drive is on throughout as one cascade, also runs shorter than its depth, and frames where it glides
// on or off alone. The amount glides down, off, on again and up mid-block; every block size must give
// the samples blocks of one give.
TEST(RetroDrive, EveryBlockSizeGivesWhatFramesOneByOneGive) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> in_left(7000), in_right(7000);
  for (size_t i = 0; i < in_left.size(); ++i) {
    const float level = i % 1500 < 200 ? 0.0f : (i % 3000 < 1500 ? 0.1f : 1.5f);
    in_left[i] = level * u(rng), in_right[i] = level * u(rng);
  }
  const auto with = [](double distort) {
    return ParamMap{{"noise", 0},    {"wobble", 0}, {"distort", distort}, {"digital", 0},  {"space", 0},
                    {"magnetic", 0}, {"tone", 0},   {"mix", 1},           {"output_db", 0}};
  };
  const std::pair<size_t, double> changes[] = {{0, 0.7}, {1203, 0.2}, {2411, 0.0}, {3717, 1.0}, {5003, 0.4}};
  std::vector<float> want_left, want_right;
  for (size_t block : {size_t{1}, size_t{5}, size_t{16}, size_t{37}, size_t{256}}) {
    Retro p;
    p.prepare(48000.0f, 1024);
    std::vector<float> l = in_left, r = in_right;
    ProcessCtx ctx;
    size_t next = 0;
    for (size_t at = 0; at < l.size();) {
      if (next < std::size(changes) && changes[next].first == at) p.set_params(with(changes[next++].second));
      const size_t until = next < std::size(changes) ? changes[next].first : l.size();
      const size_t n = std::min(block, until - at);  // a block ends where the amount changes
      p.process(std::span(l).subspan(at, n), std::span(r).subspan(at, n), ctx);
      at += n;
    }
    if (block == 1) {
      want_left = l, want_right = r;
      ASSERT_NE(l, in_left);
      continue;
    }
    EXPECT_EQ(l, want_left) << "blocks of " << block;
    EXPECT_EQ(r, want_right) << "blocks of " << block;
  }
}

}  // namespace
